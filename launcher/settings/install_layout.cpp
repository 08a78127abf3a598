// Paths beside the launcher program and beside the game executable, and the
// three small file tests on them. Every answer is computed from the disk anew.
#include "settings/install_layout.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "common/files.h"

namespace launcher {

namespace {

fs::path inLauncherFolder(const char* name) { return launcherFolder() / name; }

// The whole link target, however long: readlink does not say when it cut the
// text short, so we grow the buffer until the target fits with room to spare.
bool readLink(const char* link, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(link, buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      target = std::move(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool modificationTime(const fs::path& path, struct timespec& time) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  time = st.st_mtim;
  return true;
}

bool existsQuietly(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace

// When neither the link nor the working directory can be read we return an
// empty path: the file names then stay relative and simply are not found.
fs::path launcherFolderOfProgram(const fs::path& program) {
  const fs::path folder = program.parent_path();
  const fs::path versions = folder.parent_path();
  // An installed folder keeps each version's program files in
  // <folder>/.quillon/versions/<dir>/ and links its top names to the current one.
  if (!folder.filename().empty() && versions.filename() == "versions" &&
      versions.parent_path().filename() == ".quillon") {
    return versions.parent_path().parent_path();
  }
  return folder;
}

fs::path launcherFolder() {
  std::string target;
  if (readLink("/proc/self/exe", target) && !target.empty()) {
    return launcherFolderOfProgram(fs::path(target));
  }
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path() : cwd;
}

fs::path settingsFile() { return inLauncherFolder("launcher.ini"); }
fs::path buildScriptFile() { return inLauncherFolder("build_game.sh"); }
fs::path rebuiltGameFile() { return inLauncherFolder("ps2EntryRunner"); }
fs::path libraryFolder() { return inLauncherFolder("lib"); }
fs::path modsFolder() { return inLauncherFolder("mods"); }
fs::path versionFile() { return inLauncherFolder("version.txt"); }
fs::path eosIniFile() { return inLauncherFolder("eos.ini"); }
fs::path netplayCodeFile() { return inLauncherFolder("netplay_code.txt"); }
fs::path buildOutputFile() { return inLauncherFolder("build_output.txt"); }
fs::path setupToolFile() { return inLauncherFolder("qln_setup"); }
fs::path extractedFolder() { return inLauncherFolder("extracted"); }
fs::path setupStagingFolder() { return inLauncherFolder("extracted.partial"); }
fs::path setupOutputFile() { return inLauncherFolder("setup_output.txt"); }
fs::path backupsFolder() { return inLauncherFolder("backups"); }

fs::path gameFolderOf(const fs::path& gameExecutable) {
  const fs::path folder = gameExecutable.parent_path();
  std::string name = folder.filename().string();
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name == "extracted" ? folder.parent_path() : folder;
}

fs::path gameLogOf(const fs::path& gameExecutable) {
  return gameFolderOf(gameExecutable) / "run_log.txt";
}

fs::path memoryCardFolderOf(const fs::path& gameExecutable) {
  return gameExecutable.parent_path() / "mc0";
}

bool gameIsBuilt() { return existsQuietly(rebuiltGameFile()); }

bool buildScriptPresent() { return existsQuietly(buildScriptFile()); }

bool gameNeedsRebuild() {
  struct timespec script {};
  struct timespec game {};
  if (!modificationTime(buildScriptFile(), script) || !modificationTime(rebuiltGameFile(), game)) {
    return false;
  }
  if (script.tv_sec != game.tv_sec) return script.tv_sec > game.tv_sec;
  return script.tv_nsec > game.tv_nsec;
}

// Only the first four bytes of a regular file, opened without blocking, so that
// a pipe or a device standing where a file was expected gives a quick "no"
// instead of a hang.
bool isElfFile(const fs::path& path) {
  const ReadResult start = readOutsideFile(path, {.maxBytes = 4, .cutAtLimit = true});
  return start.ok() && start.bytes == "\x7F" "ELF";
}

}  // namespace launcher
