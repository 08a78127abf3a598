// Adding the launcher to every Steam user's list of non-Steam games. The file
// is Steam's, not ours: we change it only when we could read all of it, put
// back every byte we did not add, keep the old file beside it and replace it
// in one rename.
#include "steam/steam_shortcut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "common/files.h"
#include "base/text.h"
#include "base/translate.h"

namespace launcher {

namespace {

// The read limit readShortcuts passes to readOutsideFile for one user's list.
constexpr size_t kMaxShortcutsBytes = 16u << 20;  // a list of thousands of games is far smaller
constexpr const char* kShortcutsRoot = "shortcuts";

// ---------------------------------------------------------------------------
// Names and numbers

uint32_t crc32(std::string_view bytes) {
  // Starts at all ones, runs each byte through eight shift-and-xor rounds low bit first, and
  // inverts the result at the end. `0u - (crc & 1u)` is all ones when the low bit is set and zero
  // otherwise, so the constant is xored without a branch.
  uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The path in an Exe field, without blanks around it or the quotes Steam adds.
fs::path unquotedPath(std::string_view field) {
  field = trimAnyOf(field, " \t");
  // One pair of quotes is removed only when both ends have one. `"/a b/x"` gives /a b/x, while a
  // lone `"` is kept.
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
  return fs::path(std::string(field));
}

// Needs a string Exe field. Paths are first compared after lexical normalising, so /a/./b matches
// /a/b. Otherwise fs::equivalent asks whether both name the same file, and any error there, such
// as a missing file, counts as no match.
bool namesProgram(const VdfItem& entry, const fs::path& program) {
  const VdfItem* exe = findVdfItem(entry, "Exe");
  if (exe == nullptr || exe->kind != VdfKind::kString) return false;
  const fs::path named = unquotedPath(exe->value);
  if (named.empty()) return false;
  if (named.lexically_normal() == program.lexically_normal()) return true;
  std::error_code ec;
  return fs::equivalent(named, program, ec);
}

// The appid an entry has: its own field, or the one Steam would compute.
uint32_t appIdOf(const VdfItem& entry) {
  // A non-zero stored appid wins. Otherwise the id is computed from the entry's Exe and AppName as
  // stored, with empty text for a field that is missing.
  const VdfItem* id = findVdfItem(entry, "appid");
  if (id != nullptr && id->kind == VdfKind::kInt32 && vdfInt32Value(*id) != 0) {
    return static_cast<uint32_t>(vdfInt32Value(*id));
  }
  const VdfItem* exe = findVdfItem(entry, "Exe");
  const VdfItem* name = findVdfItem(entry, "AppName");
  return shortcutAppId(exe != nullptr ? exe->value : "", name != nullptr ? name->value : "");
}

// The index after the highest numeric key ("0", "1", ...); other keys are skipped.
std::string nextIndex(const VdfItem& root) {
  // Only keys of one to nine digits count, so stoull cannot fail or overflow. With keys "0", "1"
  // and "5" the result is "6"; with none it is "0".
  unsigned long long next = 0;
  for (const VdfItem& entry : root.children) {
    const std::string& key = entry.key;
    if (key.empty() || key.size() > 9 || key.find_first_not_of("0123456789") != std::string::npos) continue;
    next = std::max(next, std::stoull(key) + 1);
  }
  return std::to_string(next);
}

// The grid folder sits beside shortcuts.vdf, in the same config folder.
fs::path gridFolderOf(const fs::path& shortcutsFile) { return shortcutsFile.parent_path() / "grid"; }

// ---------------------------------------------------------------------------
// Writing

// Puts `bytes` in place of `file` through a temporary file beside it, flushed
// to the disk before the rename.
bool replaceWithBytes(const fs::path& file, const std::string& bytes, mode_t mode, std::string& error) {
  // mkstemp creates the temporary file in the target's own folder. The rename below therefore
  // stays on one file system and swaps the file in one step.
  std::string temp = file.string() + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = trf("cannot write in %s: %s", file.parent_path().c_str(), std::strerror(errno));
    return false;
  }
  // Each step runs only when the one before succeeded. fchmod gives the new file the old file's
  // mode, and fsync puts the bytes on disk before the name points at them.
  const bool written = writeAll(fd, bytes.data(), bytes.size()) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  // close may change errno, so the errno of a failed write, fchmod or fsync is kept first.
  const int savedErrno = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), file.c_str()) != 0) {
    // When writing and closing worked, the failure was the rename, so the current errno is
    // reported; otherwise the saved one is.
    error = trf("cannot write %s: %s", file.c_str(), std::strerror(written && closed ? errno : savedErrno));
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// A picture is written only where there is none: the player may have chosen one.
void writePictureIfMissing(const fs::path& file, const std::string& png) {
  // symlink_status does not follow links, so even a link to nothing counts as a picture already
  // there and is left alone. An empty picture is never written.
  std::error_code ec;
  if (png.empty() || fs::exists(fs::symlink_status(file, ec))) return;
  std::string ignored;
  // Errors are dropped here: a picture that cannot be written does not fail the shortcut.
  replaceWithBytes(file, png, 0644, ignored);
}

void writePictures(const fs::path& shortcutsFile, uint32_t appId, const SteamShortcut& shortcut) {
  const fs::path grid = gridFolderOf(shortcutsFile);
  std::error_code ec;
  // A folder that cannot be made is not reported; the picture writes then fail quietly.
  fs::create_directories(grid, ec);
  const std::string id = std::to_string(appId);
  writePictureIfMissing(grid / (id + "p.png"), shortcut.portraitPng);
  writePictureIfMissing(grid / (id + ".png"), shortcut.widePng);
  writePictureIfMissing(grid / (id + "_icon.png"), shortcut.iconPng);
}

// The user's file as a document: a missing or empty file is an empty list.
std::optional<VdfDocument> readShortcuts(const fs::path& file, std::string& bytes, mode_t& mode,
                                         std::string& error) {
  ReadRules rules;
  rules.maxBytes = kMaxShortcutsBytes;
  ReadResult read = readOutsideFile(file, rules);
  // A missing file gives one empty "shortcuts" node. `bytes` stays empty and `mode` keeps the
  // caller's default.
  if (read.status == ReadStatus::kMissing) return VdfDocument{{vdfNode(kShortcutsRoot)}};
  if (!read.ok()) {
    error = trf("%s cannot be read", file.c_str());
    return std::nullopt;
  }
  struct stat st {};
  // Keeps the old file's permission bits for the new file and the backup. When stat fails, the
  // caller's default stays.
  if (::stat(file.c_str(), &st) == 0) mode = st.st_mode & 07777;
  bytes = std::move(read.bytes);
  // An empty file reads like a missing one, but the file exists, so the caller still writes a
  // backup, an empty one.
  if (bytes.empty()) return VdfDocument{{vdfNode(kShortcutsRoot)}};
  std::string why;
  std::optional<VdfDocument> document = parseVdf(bytes, why);
  // A file that parses but has another shape is refused too, with isShortcutsDocument's reason in
  // `why`.
  if (document && !isShortcutsDocument(*document, why)) document.reset();
  if (!document) {
    // TRANSLATORS: %1$s is Steam's shortcuts.vdf of one user, %2$s what is wrong with it.
    error = trf("%s is not a list of Steam shortcuts we can read (%s); left as it is", file.c_str(), why.c_str());
  }
  return document;
}

}  // namespace

// ---------------------------------------------------------------------------
// Steam folders, users and the running Steam

std::vector<fs::path> steamFoldersIn(const fs::path& home) {
  // These may lead to one folder through links; steamUserShortcutFiles lists each real folder
  // once.
  return {home / ".steam" / "steam", home / ".local" / "share" / "Steam",
          home / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam"};
}

std::vector<fs::path> steamUserShortcutFiles(const std::vector<fs::path>& steamFolders) {
  std::vector<fs::path> files;
  std::set<fs::path> seen;
  for (const fs::path& folder : steamFolders) {
    std::error_code ec;
    // canonical fails for a folder that does not exist, and that folder is skipped. Comparing
    // resolved paths drops a second name for a folder already seen.
    const fs::path real = fs::canonical(folder, ec);
    if (ec || !seen.insert(real).second) continue;
    // With an error code, the iterator starts at its end when userdata cannot be opened, so that
    // folder adds nothing.
    for (const fs::directory_entry& user : fs::directory_iterator(real / "userdata", ec)) {
      const std::string id = user.path().filename().string();
      std::error_code typeError;
      // Only all-digit names that are folders count. An entry whose type cannot be read is
      // skipped.
      if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos || !user.is_directory(typeError)) {
        continue;
      }
      // The file need not exist: readShortcuts treats a missing one as an empty list.
      files.push_back(user.path() / "config" / "shortcuts.vdf");
    }
  }
  // Sorting keeps the order of users, and so of the per-user results, the same from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

bool steamIsRunning(const fs::path& proc) {
  std::error_code ec;
  // Only processes of the user running the launcher count.
  const uid_t me = ::getuid();
  for (const fs::directory_entry& entry : fs::directory_iterator(proc, ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    struct stat st {};
    // The owner of the /proc/<pid> folder is the process's user. A process that ended between the
    // listing and the stat is skipped.
    if (::stat(entry.path().c_str(), &st) != 0 || st.st_uid != me) continue;
    ReadRules rules;
    // comm holds a short name and a newline, so 64 bytes are enough.
    rules.maxBytes = 64;
    rules.cutAtLimit = true;
    const ReadResult comm = readOutsideFile(entry.path() / "comm", rules);
    const std::string name = comm.ok() ? std::string(trimAnyOf(comm.bytes, "\n")) : "";
    if (name == "steam" || name == "steamwebhelper") return true;
    std::error_code linkError;
    // A process whose exe link cannot be read gives an error and is skipped. Only the link's last
    // path part is compared.
    const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
    if (!linkError && exe.filename() == "steam") return true;
  }
  return false;
}

uint32_t shortcutAppId(const std::string& exeField, const std::string& appName) {
  // The high bit is always set, so every result is at least 0x80000000.
  return crc32(exeField + appName) | 0x80000000u;
}

std::string quotedPath(const fs::path& path) { return "\"" + path.string() + "\""; }

bool isShortcutsDocument(const VdfDocument& document, std::string& error) {
  // Accepts one top item, a node, keyed "shortcuts" in any letter case. Anything else, such as a
  // second top item, is refused.
  if (document.items.size() != 1 || document.items[0].kind != VdfKind::kNode ||
      lowerAscii(document.items[0].key) != kShortcutsRoot) {
    error = tr("it does not hold one list named shortcuts");
    return false;
  }
  return true;
}

bool addShortcut(VdfDocument& document, const SteamShortcut& shortcut, const fs::path& gridFolder,
                 uint32_t& appId) {
  // Requires a document that passed isShortcutsDocument, so items[0] is the shortcuts node.
  VdfItem& root = document.items[0];
  for (const VdfItem& entry : root.children) {
    // Only node entries are matched. For a match, its appid, stored or computed, is returned, so
    // the pictures go under that id.
    if (entry.kind == VdfKind::kNode && namesProgram(entry, shortcut.program)) {
      appId = appIdOf(entry);
      return false;
    }
  }
  // The id is computed from the same quoted text the Exe field stores, so appIdOf on this entry
  // later gives the same number.
  const std::string exe = quotedPath(shortcut.program);
  appId = shortcutAppId(exe, shortcut.appName);
  // The icon field stays empty when there is no icon picture to write.
  const std::string icon =
      shortcut.iconPng.empty() ? "" : (gridFolder / (std::to_string(appId) + "_icon.png")).string();
  std::vector<VdfItem> fields = {
      vdfInt32("appid", static_cast<int32_t>(appId)),
      vdfString("AppName", shortcut.appName),
      vdfString("Exe", exe),
      vdfString("StartDir", quotedPath(shortcut.startFolder)),
      vdfString("icon", icon),
      vdfString("ShortcutPath", ""),
      vdfString("LaunchOptions", ""),
      vdfInt32("IsHidden", 0),
      vdfInt32("AllowDesktopConfig", 1),
      vdfInt32("AllowOverlay", 1),
      vdfInt32("OpenVR", 0),
      vdfInt32("Devkit", 0),
      vdfString("DevkitGameID", ""),
      vdfInt32("DevkitOverrideAppID", 0),
      vdfInt32("LastPlayTime", 0),
      vdfString("FlatpakAppID", ""),
      vdfNode("tags"),
  };
  // The new entry goes last, keyed one past the highest numeric key.
  root.children.push_back(vdfNode(nextIndex(root), std::move(fields)));
  return true;
}

SteamUserResult addToUserShortcuts(const fs::path& link, const SteamShortcut& shortcut) {
  SteamUserResult result;
  result.file = link;
  // A list that is a symbolic link stays one: the file it points to is replaced.
  std::error_code linkError;
  // symlink_status looks at the link itself. A failure there counts as "not a link", and the path
  // is then used as it is.
  const bool isLink = fs::is_symlink(fs::symlink_status(link, linkError));
  linkError.clear();
  // canonical follows the link to its target; a target that does not exist fails, and nothing is
  // touched.
  const fs::path file = isLink ? fs::canonical(link, linkError) : link;
  if (linkError) {
    result.message = trf("%s is a link to nothing; left as it is", link.c_str());
    return result;
  }
  std::string old;
  mode_t mode = 0644;
  // `old` receives the file's bytes for the backup. `mode` stays 0644 for a file that is new.
  std::optional<VdfDocument> document = readShortcuts(file, old, mode, result.message);
  if (!document) return result;
  uint32_t appId = 0;
  // The grid folder is beside the resolved file, so a linked list gets its pictures where its
  // target lives.
  result.added = addShortcut(*document, shortcut, gridFolderOf(file), appId);
  if (result.added) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::string error;
    // The backup is written only when a file was there.
    const bool hadFile = fs::exists(fs::symlink_status(file, ec));
    // The backup is written first: if it fails, the list is not replaced and the old file stays as
    // it was.
    if ((hadFile && !replaceWithBytes(fs::path(file.string() + ".bak"), old, mode, error)) ||
        !replaceWithBytes(file, writeVdf(*document), mode, error)) {
      result.added = false;
      result.message = error;
      return result;
    }
  }
  // Also runs when our entry was there already, filling in pictures that are missing. Write errors
  // here do not change `ok`.
  writePictures(file, appId, shortcut);
  result.ok = true;
  return result;
}

AddToSteamResult addToSteam(const std::vector<fs::path>& steamFolders, const SteamShortcut& shortcut,
                            const fs::path& proc) {
  AddToSteamResult result;
  // Steam keeps the program and its folder in double quotes with no way to
  // escape one inside, so such a path would name another program.
  if (shortcut.program.string().find('"') != std::string::npos ||
      shortcut.startFolder.string().find('"') != std::string::npos) {
    result.message = tr("Could not add Quillon to Steam: Steam cannot start a program from a folder whose name holds "
                        "a double quote (\"). Move the launcher folder or rename it, then try again.");
    return result;
  }
  // Checked before any user's file is read, so nothing is written while Steam runs.
  if (steamIsRunning(proc)) {
    result.message = tr("Steam is running. Close Steam first (it rewrites its list of games when it quits), "
                        "then try again.");
    return result;
  }
  const std::vector<fs::path> files = steamUserShortcutFiles(steamFolders);
  if (files.empty()) {
    result.message = tr("No Steam user found on this PC. Start Steam once and sign in, then try again.");
    return result;
  }
  int added = 0;
  std::string firstError;
  // Each user is handled on their own; a failure for one does not stop the rest.
  for (const fs::path& file : files) {
    result.users.push_back(addToUserShortcuts(file, shortcut));
    if (result.users.back().added) ++added;
    if (!result.users.back().ok && firstError.empty()) firstError = result.users.back().message;
  }
  // `ok` holds only when no user failed. The first failure's message stands for all of them.
  result.ok = firstError.empty();
  const size_t failed = static_cast<size_t>(std::count_if(result.users.begin(), result.users.end(),
                                                          [](const SteamUserResult& u) { return !u.ok; }));
  // Picks the message. Every user failed; some failed, where 3 users with 1 failure read "2 of 3";
  // nobody failed and nothing was added, so the entry was there for all; otherwise at least one
  // entry was added.
  if (failed == files.size()) {
    result.message = trf("Could not add Quillon to Steam: %s", firstError.c_str());
  } else if (failed > 0) {
    // TRANSLATORS: %1$lu users of %2$lu have the shortcut; %3$s why the others do not.
    result.message = trn("Quillon is in Steam for %lu of %lu Steam user. Not for the others: %s",
                         "Quillon is in Steam for %lu of %lu Steam users. Not for the others: %s", files.size(),
                         static_cast<unsigned long>(files.size() - failed), static_cast<unsigned long>(files.size()),
                         firstError.c_str());
  } else if (added == 0) {
    result.message = tr("Quillon is in Steam already.");
  } else {
    result.message = tr("Quillon was added to Steam. It shows in your library the next time Steam starts.");

  }
  return result;
}

}  // namespace launcher
