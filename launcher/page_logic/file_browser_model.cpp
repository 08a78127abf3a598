// The file browser's folder, listing and shortcuts. Every file-system call
// takes an error code: a folder that vanishes or refuses us becomes a message,
// never an exception.
#include "page_logic/file_browser_model.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "base/translate.h"
#include "mods/mod_archive.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// By name without regard to letter case; names equal that way by their bytes,
// so the order never depends on the directory's own.
bool nameBefore(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char x = lowerAscii(a[i]);
    const char y = lowerAscii(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool hidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

// "/a/b/" and "/a/b" are one folder.
fs::path tidy(const fs::path& folder) {
  fs::path p = folder.lexically_normal();
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

// The folders directly inside `folder`, not hidden, sorted; none when it cannot be read.
std::vector<fs::path> subfolders(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code typeEc;
    const std::string name = it->path().filename().string();
    if (!hidden(name) && it->is_directory(typeEc)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end(),
            [](const fs::path& a, const fs::path& b) { return nameBefore(a.filename(), b.filename()); });
  return found;
}

}  // namespace

// ---------------------------------------------------------------------------
// Listing and shortcuts

bool listFolder(const fs::path& folder, const ChoiceRule& rule, std::vector<BrowserEntry>& entries, std::string& error) {
  entries.clear();
  error.clear();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    BrowserEntry entry;
    entry.name = it->path().filename().string();
    if (hidden(entry.name)) continue;
    entry.path = it->path();
    std::error_code typeEc;
    entry.isFolder = it->is_directory(typeEc);  // links followed; a broken one is no folder
    const bool regular = !entry.isFolder && it->is_regular_file(typeEc);
    // Only a real file can be chosen as a file: not a broken link, a socket or a device.
    entry.choosable = regular && rule && rule(entry.path, false);
    entries.push_back(std::move(entry));
  }
  if (ec) {
    entries.clear();
    error = ec.message();
    return false;
  }
  std::sort(entries.begin(), entries.end(), [](const BrowserEntry& a, const BrowserEntry& b) {
    if (a.isFolder != b.isFolder) return a.isFolder;
    return nameBefore(a.name, b.name);
  });
  return true;
}

std::vector<BrowserShortcut> browserShortcuts(const fs::path& home, const fs::path& launcherFolder,
                                              const std::vector<fs::path>& driveRoots, const std::string& userName) {
  std::vector<BrowserShortcut> shortcuts;
  auto add = [&shortcuts](BrowserShortcut::Kind kind, std::string label, const fs::path& path) {
    if (path.empty()) return;
    const fs::path tidied = tidy(path);
    for (const BrowserShortcut& s : shortcuts) {
      if (s.path == tidied) return;
    }
    shortcuts.push_back({kind, std::move(label), tidied, false});
  };
  // TRANSLATORS: shortcuts of the launcher's own file browser: the home folder and the launcher's folder.
  add(BrowserShortcut::Kind::Home, trc("the home folder", "Home"), home);
  add(BrowserShortcut::Kind::LauncherFolder, tr("Launcher folder"), launcherFolder);
  for (const fs::path& root : driveRoots) {
    for (const fs::path& folder : subfolders(root)) {
      if (!userName.empty() && folder.filename() == userName) {
        for (const fs::path& drive : subfolders(folder)) add(BrowserShortcut::Kind::Drive, drive.filename(), drive);
      } else {
        add(BrowserShortcut::Kind::Drive, folder.filename(), folder);
      }
    }
  }
  return shortcuts;
}

ShortcutUse shortcutUse(const BrowserShortcut& shortcut, bool drivesChoosable) {
  if (shortcut.kind != BrowserShortcut::Kind::DiscDrive) return ShortcutUse::Open;
  return drivesChoosable && shortcut.choosable ? ShortcutUse::Choose : ShortcutUse::None;
}

std::vector<BrowserShortcut> discDriveShortcuts(const std::vector<DiscDrive>& drives) {
  std::vector<BrowserShortcut> shortcuts;
  for (const DiscDrive& drive : drives) {
    shortcuts.push_back({BrowserShortcut::Kind::DiscDrive, discDriveLabel(drive), drive.device, drive.hasDisc});
  }
  return shortcuts;
}

std::string currentUserName() {
  if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') return user;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name != nullptr) {
    return entry->pw_name;
  }
  return {};
}

fs::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "/";
}

// ---------------------------------------------------------------------------
// The browser

FileBrowserModel::FileBrowserModel(BrowseMode mode, ChoiceRule rule) : mode_(mode), rule_(std::move(rule)) {}

bool FileBrowserModel::openFolder(const fs::path& requested) {
  const fs::path wanted = tidy(requested.is_absolute() ? requested : fs::absolute(requested));
  std::vector<BrowserEntry> listed;
  std::string error;
  if (listFolder(wanted, rule_, listed, error)) {
    folder_ = wanted;
    entries_ = std::move(listed);
    message_.clear();
    changed_ = true;
    return true;
  }
  // TRANSLATORS: %1$s is a folder, %2$s the system's reason.
  message_ = trf("Cannot open %s: %s.", wanted.string().c_str(), error.c_str());
  if (!folder_.empty()) return false;
  // No folder yet: the nearest one above that can be listed, so the player
  // always has a list, a way up and the shortcuts. The message stays.
  const std::string why = message_;
  for (fs::path up = wanted.parent_path(); !up.empty(); up = up.parent_path()) {
    if (listFolder(up, rule_, listed, error)) {
      folder_ = up;
      entries_ = std::move(listed);
      changed_ = true;
      break;
    }
    if (up == up.parent_path()) break;
  }
  message_ = why;
  return false;
}

bool FileBrowserModel::hasParent() const { return !folder_.empty() && folder_.parent_path() != folder_; }

bool FileBrowserModel::goUp() {
  if (!hasParent()) return false;
  const fs::path left = folder_;
  if (!openFolder(folder_.parent_path())) return false;
  leftFolder_ = left;
  return true;
}

bool FileBrowserModel::folderChoosable() const {
  return mode_ == BrowseMode::ChooseFolder && !folder_.empty() && rule_ && rule_(folder_, true);
}

bool FileBrowserModel::takeFocus(int& index) {
  if (!changed_) return false;
  changed_ = false;
  // The folder just left, else the first file that may be chosen (what the
  // player most likely came for), else the first folder; dimmed files never.
  index = -1;
  int firstFolder = -1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!leftFolder_.empty() && entries_[i].path == leftFolder_) {
      index = static_cast<int>(i);
      break;
    }
    if (entries_[i].choosable && !entries_[i].isFolder && index < 0) index = static_cast<int>(i);
    if (entries_[i].isFolder && firstFolder < 0) firstFolder = static_cast<int>(i);
  }
  if (index < 0) index = firstFolder;
  leftFolder_.clear();
  return true;
}

std::filesystem::path modArchiveStartFolder(const std::filesystem::path& home) {
  std::error_code ec;
  return std::filesystem::is_directory(home / "Downloads", ec) ? home / "Downloads" : home;
}

ChoiceRule modArchiveChoice() {
  return [](const std::filesystem::path& path, bool isFolder) { return !isFolder && looksLikeModArchive(path); };
}

}  // namespace launcher
