// The installed launcher folder's own records, kept in its ".quillon" folder:
// `current` and `previous` (relative links to version folders in `versions`),
// the notice the installer leaves for the next start, and the version the
// update check does not offer again. A folder without `.quillon/current` is
// not installed this way: it reads no notices and offers no going back.
// Plain file work, no UI; failures come back as a text for the player.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace launcher {

namespace fs = std::filesystem;

struct InstalledFolderPaths {
  fs::path records;      // <folder>/.quillon
  fs::path current;      // .quillon/current -> versions/<dir>
  fs::path previous;     // .quillon/previous -> versions/<dir>, the version kept for going back
  fs::path versions;     // .quillon/versions
  fs::path notice;       // .quillon/notice.txt
  fs::path skipVersion;  // .quillon/skip_version.txt
};

InstalledFolderPaths installedFolderPaths(const fs::path& folder);

// `.quillon/current` is a symbolic link (whether or not it leads anywhere).
bool isInstalledFolder(const fs::path& folder);

// The path a desktop entry or a shortcut should start: in an installed folder
// <folder>/QuillonLauncher, which keeps leading to the current version, when it
// leads to `program` (the same file); otherwise `program` itself.
fs::path stableProgramPath(const fs::path& program);

// ---------------------------------------------------------------------------
// The notice of the last install, update or rollback

enum class NoticeKind { kNone, kInstalled, kUpdated, kRolledBack };

struct InstallNotice {
  NoticeKind kind = NoticeKind::kNone;
  std::string text;      // the bottom bar's line; empty with kNone
  bool isError = false;  // a rollback
};

// The largest notice we read; one of ours is a few hundred bytes.
inline constexpr size_t kNoticeMaxBytes = 4096;

// The notice's text read as the bottom bar's line; kNone for anything
// malformed or unknown (binary bytes, a missing version or reason).
InstallNotice parseInstallNotice(const std::string& bytes, const fs::path& folder);

// Reads the notice of an installed folder (bounded, a regular file only, not
// through a link) and removes it whatever it held, so that it is said once; a
// folder by that name is left alone.
InstallNotice takeInstallNotice(const fs::path& folder);

// ---------------------------------------------------------------------------
// The version the update check does not offer again

// Its first line, trimmed; empty when there is none or the folder is not installed.
std::string readSkipVersion(const fs::path& folder);

// Writes it through a temporary file renamed into place; false with the reason.
bool writeSkipVersion(const fs::path& folder, const std::string& version, std::string& error);

// ---------------------------------------------------------------------------
// The versions in place, and going back

struct InstalledVersions {
  bool installed = false;
  std::string current;   // current's version.txt; empty when it cannot be read
  std::string previous;  // previous's, when it is kept and can be gone back to; else empty
  bool canGoBack() const { return !previous.empty(); }
};

// What the folder holds now. `previous` is kept only when its link leads to
// a version folder other than current's, holding another version.
InstalledVersions readInstalledVersions(const fs::path& folder);

struct GoBack {
  std::string leftVersion;                // the version we left (now previous)
  std::string toVersion;                  // the version we went back to (now current)
  std::optional<std::string> oldSkipFile;  // skip_version.txt's text before, for the undo
};

// Goes back to the previous version: writes skip_version.txt with the version
// left, then points `previous` at current's folder and `current` at
// previous's, each through a new link renamed over the old, so there is never
// a moment without a `current`. False with the reason, and the current
// version still in place, when it cannot be done.
bool goBackToPreviousVersion(const fs::path& folder, GoBack& done, std::string& error);

// Undoes a switch that was made (the new launcher could not start): the two
// links swap again and skip_version.txt gets its old text back.
bool undoGoBack(const fs::path& folder, const GoBack& done, std::string& error);

}  // namespace launcher
