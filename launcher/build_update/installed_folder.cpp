// The installed folder's records. The installer writes them and switches
// versions by renaming a new link over `current`; going back does the same
// from the launcher. Every link we make holds the target the old one held
// (relative, "versions/<dir>"), so the folder keeps working when it is moved.
// Anything we read here comes from outside (the installer's notice, or a
// player's hand), so it is read bounded and never trusted to be well formed.
#include "build_update/installed_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "base/text.h"
#include "build_update/update_check.h"
#include "common/files.h"
#include "settings/install_layout.h"
#include "base/translate.h"

namespace launcher {

namespace {

constexpr const char* kProgramName = "QuillonLauncher";

bool isLink(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool readLinkTarget(const fs::path& link, std::string& target) {
  std::error_code ec;
  const fs::path read = fs::read_symlink(link, ec);
  if (ec || read.empty()) return false;
  target = read.string();
  return true;
}

// Text lines of a notice: control bytes other than the line breaks (LF or
// CRLF) and tabs mean it is not one of ours.
bool splitNoticeLines(const std::string& bytes, std::vector<std::string>& lines) {
  for (const char c : bytes) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\n' && c != '\r' && c != '\t') || u == 0x7f) return false;
  }
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    lines.emplace_back(trimBlanks(std::string_view(bytes).substr(start, end - start)));
    if (lines.back().find('\r') != std::string::npos) return false;  // a carriage return inside a line
    start = end + 1;
  }
  return true;
}

// A new link named `link` leading to `target`, renamed over the old one: the
// name always leads somewhere, to the old target or to the new.
bool replaceLink(const fs::path& link, const std::string& target, std::string& error) {
  const fs::path temporary = link.parent_path() / ("." + link.filename().string() + ".new-" + std::to_string(::getpid()));
  ::unlink(temporary.c_str());  // one a killed launcher left
  if (::symlink(target.c_str(), temporary.c_str()) != 0) {
    error = trf("Could not make a link in %s: %s.", link.parent_path().c_str(), std::strerror(errno));
    return false;
  }
  if (::rename(temporary.c_str(), link.c_str()) != 0) {
    error = trf("Could not replace %s: %s.", link.c_str(), std::strerror(errno));
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// skip_version.txt as it was before we wrote it: its text, or no file.
void restoreSkipFile(const fs::path& folder, const std::optional<std::string>& old) {
  const fs::path file = installedFolderPaths(folder).skipVersion;
  if (old) replaceFileText(file, *old);
  else ::unlink(file.c_str());
}

// Swaps the two links: `previous` first, so that a failure in between leaves
// `current` as it was (and `previous` is then put back).
bool swapLinks(const InstalledFolderPaths& paths, std::string& error) {
  std::string currentTarget;
  std::string previousTarget;
  if (!readLinkTarget(paths.current, currentTarget) || !readLinkTarget(paths.previous, previousTarget)) {
    error = trf("Could not read the links in %s.", paths.records.c_str());
    return false;
  }
  if (!replaceLink(paths.previous, currentTarget, error)) return false;
  if (!replaceLink(paths.current, previousTarget, error)) {
    std::string ignored;
    replaceLink(paths.previous, previousTarget, ignored);
    return false;
  }
  return true;
}

}  // namespace

InstalledFolderPaths installedFolderPaths(const fs::path& folder) {
  InstalledFolderPaths paths;
  paths.records = folder / ".quillon";
  paths.current = paths.records / "current";
  paths.previous = paths.records / "previous";
  paths.versions = paths.records / "versions";
  paths.notice = paths.records / "notice.txt";
  paths.skipVersion = paths.records / "skip_version.txt";
  return paths;
}

bool isInstalledFolder(const fs::path& folder) { return isLink(installedFolderPaths(folder).current); }

fs::path stableProgramPath(const fs::path& program) {
  const fs::path folder = launcherFolderOfProgram(program);
  if (folder == program.parent_path()) return program;
  const fs::path stable = folder / kProgramName;
  std::error_code ec;
  return fs::equivalent(stable, program, ec) ? stable : program;
}

// ---------------------------------------------------------------------------
// The notice

InstallNotice parseInstallNotice(const std::string& bytes, const fs::path& folder) {
  std::vector<std::string> lines;
  if (!splitNoticeLines(bytes, lines) || lines.size() < 2 || lines[1].empty()) return {};
  const std::string& kind = lines[0];
  const std::string& version = lines[1];
  InstallNotice notice;
  if (kind == "installed") {
    notice.kind = NoticeKind::kInstalled;
    // TRANSLATORS: %1$s is the version ("1.2.0"), %2$s the launcher folder.
    notice.text = trf("Quillon %s is installed in %s.", version.c_str(), folder.c_str());
  } else if (kind == "updated") {
    notice.kind = NoticeKind::kUpdated;
    notice.text = trf("Quillon is updated to %s.", version.c_str());
  } else if (kind == "rolled-back" && lines.size() >= 3 && !lines[2].empty()) {
    notice.kind = NoticeKind::kRolledBack;
    // TRANSLATORS: %1$s is the version, %2$s the installer's reason (in English).
    notice.text = trf("Quillon %s could not start on this PC and was rolled back: %s", version.c_str(), lines[2].c_str());
    notice.isError = true;
  }
  return notice;
}

InstallNotice takeInstallNotice(const fs::path& folder) {
  if (!isInstalledFolder(folder)) return {};
  const fs::path file = installedFolderPaths(folder).notice;
  const ReadResult read = readOutsideFile(file, {.maxBytes = kNoticeMaxBytes, .noFollow = true});
  if (read.status == ReadStatus::kMissing) return {};
  ::unlink(file.c_str());  // said once, whatever it held; a folder stays (EISDIR)
  return read.ok() ? parseInstallNotice(read.bytes, folder) : InstallNotice{};
}

// ---------------------------------------------------------------------------
// skip_version.txt

std::string readSkipVersion(const fs::path& folder) {
  if (!isInstalledFolder(folder)) return {};
  return readInstalledVersion(installedFolderPaths(folder).skipVersion);
}

bool writeSkipVersion(const fs::path& folder, const std::string& version, std::string& error) {
  const fs::path file = installedFolderPaths(folder).skipVersion;
  const ReplaceOutcome outcome = replaceFileText(file, version + "\n", ReplaceRules{});
  if (outcome.ok()) return true;
  error = trf("Could not write %s: %s.", file.c_str(), std::strerror(outcome.error));
  return false;
}

// ---------------------------------------------------------------------------
// Versions and going back

InstalledVersions readInstalledVersions(const fs::path& folder) {
  InstalledVersions versions;
  if (!isInstalledFolder(folder)) return versions;
  versions.installed = true;
  const InstalledFolderPaths paths = installedFolderPaths(folder);
  versions.current = readInstalledVersion(paths.current / "version.txt");
  if (versions.current.empty() || !isLink(paths.previous)) return versions;
  std::error_code ec;
  const bool same = fs::equivalent(paths.previous, paths.current, ec);
  if (ec || same || !fs::is_directory(paths.previous, ec)) return versions;  // broken, or current's own folder
  const std::string previous = readInstalledVersion(paths.previous / "version.txt");
  if (previous != versions.current) versions.previous = previous;
  return versions;
}

bool goBackToPreviousVersion(const fs::path& folder, GoBack& done, std::string& error) {
  const InstalledVersions versions = readInstalledVersions(folder);
  if (!versions.canGoBack()) {
    error = trf("No earlier version of Quillon is kept in %s.", folder.c_str());

    return false;
  }
  const InstalledFolderPaths paths = installedFolderPaths(folder);
  const ReadResult oldSkip = readOutsideFile(paths.skipVersion, {.maxBytes = kNoticeMaxBytes, .noFollow = true});
  done = GoBack{};
  if (oldSkip.ok()) done.oldSkipFile = oldSkip.bytes;
  // The skip file first: the version it names is the one running, which the
  // update check would not offer anyway, so a failure after it changes nothing.
  if (!writeSkipVersion(folder, versions.current, error)) return false;
  if (!swapLinks(paths, error)) {
    restoreSkipFile(folder, done.oldSkipFile);
    return false;
  }
  done.leftVersion = versions.current;
  done.toVersion = versions.previous;
  return true;
}

bool undoGoBack(const fs::path& folder, const GoBack& done, std::string& error) {
  if (!swapLinks(installedFolderPaths(folder), error)) return false;
  restoreSkipFile(folder, done.oldSkipFile);
  return true;
}

}  // namespace launcher
