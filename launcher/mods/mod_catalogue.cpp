// The scan of the mods folder. It runs on the frame loop's thread (at start-up,
// after each game run and on Refresh), so the file counts walk the trees with
// readdir and its entry types, asking the file system for a status only for
// links and for entries whose type the listing does not give.
#include "mods/mod_catalogue.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

#include "base/text.h"
#include "mods/mod_conflicts.h"
#include "mods/mod_ini.h"
#include "settings/install_layout.h"
#include "base/translate.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Counting files

bool isDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The listing's type, or the entry's own type (not following a link) when the
// file system does not give one.
unsigned char entryType(int dirFd, const dirent* entry) {
  if (entry->d_type != DT_UNKNOWN) return entry->d_type;
  struct stat st {};
  if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  if (S_ISREG(st.st_mode)) return DT_REG;
  if (S_ISDIR(st.st_mode)) return DT_DIR;
  if (S_ISLNK(st.st_mode)) return DT_LNK;
  return DT_UNKNOWN;
}

bool linkIsRegularFile(int dirFd, const char* name) {
  struct stat st {};
  return ::fstatat(dirFd, name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

// A subfolder opened without following a link, so a link swapped in after
// the listing cannot lead the walk elsewhere.
DIR* openSubfolder(int dirFd, const char* name) {
  const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* dir = ::fdopendir(fd);
  if (!dir) ::close(fd);
  return dir;
}

// ---------------------------------------------------------------------------
// Reading one mod

// An optionally signed decimal number at the start (text after it ignored, no
// digits giving 0), held within the 32-bit range.
int32_t parsePriority(const std::string& value) {
  return static_cast<int32_t>(parseLeadingInt(value).clamped(INT32_MIN, INT32_MAX));
}

const std::string* findValue(const IniMap& ini, const char* key) {
  const auto it = ini.find(key);
  return it == ini.end() ? nullptr : &it->second;
}

bool isRegularFile(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A link in the mods folder that leads back to it or to a folder above it (a
// "loop -> ." or "up -> ..") is no mod: its mod.ini would be the mods folder's
// own, or one further up. A link to a folder elsewhere may be a mod.
bool leadsToOrAbove(const fs::path& link, const fs::path& canonicalFolder) {
  std::error_code ec;
  const fs::path target = fs::canonical(link, ec);
  if (ec) return true;  // a link we cannot resolve is no folder to list either
  const std::string t = target.string();
  const std::string f = canonicalFolder.string();
  return f == t || t == "/" || (f.size() > t.size() && f.starts_with(t) && f[t.size()] == '/');
}

ModInfo readMod(const fs::path& folder, const std::string& folderName, bool withFiles) {
  ModInfo mod;
  mod.path = folder;
  mod.folderName = folderName;
  mod.name = folderName;

  const IniMap ini = readModIni(folder / "mod.ini");
  if (const std::string* v = findValue(ini, "name"); v && !v->empty()) mod.name = *v;
  if (const std::string* v = findValue(ini, "version")) mod.version = *v;
  if (const std::string* v = findValue(ini, "author")) mod.author = *v;
  if (const std::string* v = findValue(ini, "description")) mod.description = *v;
  if (const std::string* v = findValue(ini, "enabled")) mod.enabled = parseIniBool(*v);
  if (const std::string* v = findValue(ini, "priority")) mod.priority = parsePriority(*v);

  std::vector<std::string>* names = withFiles ? &mod.sharedFiles : nullptr;
  mod.fileCount = walkRegularFiles(folder / "files", "files", names);
  mod.textureCount = walkRegularFiles(folder / "textures", "textures", names);

  // The code file is named relative to the mod folder; we join the texts rather
  // than the paths so that a value starting with "/" stays inside it too.
  const std::string* code = findValue(ini, "code");
  const std::string codeName = code && !code->empty() ? *code : "mod.dll";
  mod.hasCode = isRegularFile(folder.string() + "/" + codeName);
  return mod;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions

int32_t countRegularFiles(const fs::path& folder) { return walkRegularFiles(folder, "", nullptr); }

int32_t walkRegularFiles(const fs::path& folder, const std::string& prefix, std::vector<std::string>* names) {
  DIR* root = ::opendir(folder.c_str());  // follows a link to the folder itself
  if (!root) return 0;
  std::vector<DIR*> open{root};
  // The relative path of each open folder, ending in "/", kept only when names are wanted.
  std::vector<std::string> paths{names ? prefix + "/" : std::string()};
  int32_t count = 0;
  bool walkFailed = false;
  while (!open.empty() && !walkFailed && count < kModFileCountCap) {
    DIR* dir = open.back();
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      walkFailed = errno != 0;
      ::closedir(dir);
      open.pop_back();
      paths.pop_back();
      continue;
    }
    if (isDotEntry(entry->d_name)) continue;
    const int dirFd = ::dirfd(dir);
    switch (entryType(dirFd, entry)) {
      case DT_REG:
        ++count;
        if (names) names->push_back(lowerAscii(paths.back() + entry->d_name));
        break;
      case DT_LNK:
        if (linkIsRegularFile(dirFd, entry->d_name)) {
          ++count;
          if (names) names->push_back(lowerAscii(paths.back() + entry->d_name));
        }
        break;
      case DT_DIR:
        if (DIR* sub = openSubfolder(dirFd, entry->d_name)) {
          open.push_back(sub);
          paths.push_back(names ? paths.back() + entry->d_name + "/" : std::string());
        } else {
          walkFailed = true;
        }
        break;
      default:
        break;
    }
  }
  for (DIR* dir : open) ::closedir(dir);
  return count;
}

std::vector<ModInfo> scanMods() { return scanModsIn(modsFolder()); }

std::vector<ModInfo> scanModsIn(const fs::path& modsFolder, bool withConflicts) {
  std::vector<ModInfo> mods;
  std::error_code ec;
  const fs::path canonicalFolder = fs::canonical(modsFolder, ec);
  if (ec) return mods;
  fs::directory_iterator it(modsFolder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '_' || name[0] == '.') continue;
    std::error_code typeEc;
    if (!it->is_directory(typeEc)) continue;  // a link is followed
    if (it->is_symlink(typeEc) && leadsToOrAbove(it->path(), canonicalFolder)) continue;
    mods.push_back(readMod(it->path(), name, withConflicts));
  }
  std::sort(mods.begin(), mods.end(), modNameLess);
  if (withConflicts) findSharedFiles(mods);
  return mods;
}

bool modNameLess(const ModInfo& a, const ModInfo& b) {
  const size_t common = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(lowerAscii(a.name[i]));
    const auto y = static_cast<unsigned char>(lowerAscii(b.name[i]));
    if (x != y) return x < y;
  }
  return a.name.size() < b.name.size();
}

std::string modSummaryLine(const ModInfo& mod) {
  // Each part is whole in its language, and the parts are joined by the
  // language's own list separator.
  // TRANSLATORS: between the parts of a mod's summary: "Code mod (F2 in game), 3 files, 2 textures".
  const std::string separator = tr(", ");
  std::string line = mod.hasCode ? std::string(tr("Code mod (F2 in game)")) + separator : "";
  line += trn("%d file", "%d files", static_cast<unsigned long>(mod.fileCount), static_cast<int>(mod.fileCount));
  line += separator;
  line += trn("%d texture", "%d textures", static_cast<unsigned long>(mod.textureCount),
              static_cast<int>(mod.textureCount));
  line += "  -  mods/" + mod.folderName;

  return line;
}

}  // namespace launcher
