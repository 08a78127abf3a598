// What the launcher's own file browser shows and does, without a window: the
// folder it is in, that folder's listing (folders first, hidden entries left
// out), the way up, the shortcuts (home, the launcher folder, removable
// drives, and disc drives where a caller offers them) and which entries the
// player may choose. The caller decides the last with a rule of its own, so
// one browser serves every "choose a file" or "choose a folder" the launcher
// asks for. Drawing: pages/file_browser.h.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "play/disc_drives.h"

namespace launcher {

enum class BrowseMode { ChooseFile, ChooseFolder };

// Which entries may be chosen: the entry's path and whether it is a folder.
using ChoiceRule = std::function<bool(const std::filesystem::path& path, bool isFolder)>;

// The rule of Install mod...: the archive kinds a mod comes in (.zip, .7z,
// .rar, .tar and its packed forms), letter case aside.
ChoiceRule modArchiveChoice();
// Where Install mod... opens: the Downloads folder in `home` when there is
// one (where a browser puts an archive), else `home`.
std::filesystem::path modArchiveStartFolder(const std::filesystem::path& home);

struct BrowserEntry {
  std::string name;
  std::filesystem::path path;
  bool isFolder = false;    // a folder, or a link to one: opened from the list, never chosen there
  bool choosable = false;   // a regular file that passes the rule
};

// A place on the left of the browser. Most open a folder; a disc drive
// (path: its device) is no folder, it is chosen itself, and only with a disc in.
struct BrowserShortcut {
  enum class Kind { Home, LauncherFolder, Drive, DiscDrive };
  Kind kind = Kind::Home;
  std::string label;
  std::filesystem::path path;
  bool choosable = false;  // DiscDrive: a disc is in
};

// What picking the shortcut does. A disc drive is chosen only where the
// browser's request lets drives be chosen (`drivesChoosable`) and only with a
// disc in; otherwise it does nothing and is shown dimmed.
enum class ShortcutUse { Open, Choose, None };
ShortcutUse shortcutUse(const BrowserShortcut& shortcut, bool drivesChoosable);

// One shortcut per drive, in the list's order, labelled by discDriveLabel;
// a drive with a disc in may be chosen.
std::vector<BrowserShortcut> discDriveShortcuts(const std::vector<DiscDrive>& drives);

// The folder's entries: hidden ones (a name starting with ".") left out,
// folders first, each group by name without regard to letter case. A regular
// file (links followed) that passes the rule may be chosen, in either mode.
// False with `error` (the system's reason) when the folder cannot be listed.
bool listFolder(const std::filesystem::path& folder, const ChoiceRule& rule, std::vector<BrowserEntry>& entries,
                std::string& error);

// Home, the launcher folder, then every drive mounted under the given roots
// (normally /run/media and /media): a folder there named after `userName`
// holds that user's drives, any other folder is a drive itself. Missing or
// unreadable roots give no drives. Shortcuts to the same folder appear once.
std::vector<BrowserShortcut> browserShortcuts(const std::filesystem::path& home, const std::filesystem::path& launcherFolder,
                                              const std::vector<std::filesystem::path>& driveRoots, const std::string& userName);

// The browser's state for one choice.
class FileBrowserModel {
 public:
  FileBrowserModel(BrowseMode mode, ChoiceRule rule);

  // Shows `folder`. When it cannot be listed, the browser stays where it was
  // and `message()` says why. The first call falls back to the nearest
  // ancestor that can be listed, so the browser always has a folder.
  bool openFolder(const std::filesystem::path& folder);
  // To the parent folder; false at the root. Remembers the folder left, so
  // the view can put the cursor back on it.
  bool goUp();
  bool hasParent() const;

  // In ChooseFolder mode: the folder shown passes the rule and may be chosen.
  bool folderChoosable() const;

  BrowseMode mode() const { return mode_; }
  const std::filesystem::path& folder() const { return folder_; }
  const std::vector<BrowserEntry>& entries() const { return entries_; }
  // Why the last folder could not be opened; empty after a good one.
  const std::string& message() const { return message_; }
  // Once after each change of folder: true, with the entry the cursor should
  // rest on: the folder just left after goUp, else the first file that may be
  // chosen, else the first folder; -1 when there is none.
  bool takeFocus(int& index);

 private:
  BrowseMode mode_;
  ChoiceRule rule_;
  std::filesystem::path folder_;
  std::vector<BrowserEntry> entries_;
  std::string message_;
  std::filesystem::path leftFolder_;
  bool changed_ = false;
};

// The current user's name for the drive shortcuts: $USER, else the password
// database's entry of our user id; empty when neither says.
std::string currentUserName();
// The home folder: $HOME, else the password database's; "/" when neither says.
std::filesystem::path homeFolder();

}  // namespace launcher
