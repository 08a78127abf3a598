// Where everything lies: paths derived from the launcher folder (the folder of
// the running program) and from the game executable. Nothing is cached; every
// call looks at the disk again.
#pragma once

#include <filesystem>

namespace launcher {

namespace fs = std::filesystem;

// The launcher folder: the folder of the running program (through /proc/self/exe;
// the current working directory when that link cannot be read), or, for a program
// in an installed folder's <folder>/.quillon/versions/<dir>/, that <folder>.
fs::path launcherFolder();
// The launcher folder of a program at this real path (no link in it): its folder,
// or three levels up when that folder lies in ".quillon/versions".
fs::path launcherFolderOfProgram(const fs::path& program);

fs::path settingsFile();       // launcher.ini
fs::path buildScriptFile();    // build_game.sh
fs::path rebuiltGameFile();    // ps2EntryRunner
fs::path libraryFolder();      // lib
fs::path modsFolder();         // mods
fs::path versionFile();        // version.txt
fs::path eosIniFile();         // eos.ini
fs::path netplayCodeFile();    // netplay_code.txt
fs::path buildOutputFile();    // build_output.txt
fs::path setupToolFile();      // qln_setup, the disc tool
fs::path extractedFolder();    // extracted: the game files set up from the disc
fs::path setupStagingFolder(); // extracted.partial: a disc setup copies here first
fs::path setupOutputFile();    // setup_output.txt: what the disc setup wrote
fs::path backupsFolder();      // backups: the memory cards' backups, one dated folder each

// The folder holding the game executable, or its parent when that folder is
// named "extracted" (any letter case).
fs::path gameFolderOf(const fs::path& gameExecutable);
fs::path gameLogOf(const fs::path& gameExecutable);          // game folder / run_log.txt
fs::path memoryCardFolderOf(const fs::path& gameExecutable);  // executable's folder / mc0

// The game is built when ps2EntryRunner exists (any kind of entry); errors count as absent.
bool gameIsBuilt();
// build_game.sh exists; errors count as absent.
bool buildScriptPresent();
// build_game.sh is newer than ps2EntryRunner; false when either time cannot be read.
bool gameNeedsRebuild();
// The file starts with 0x7F 'E' 'L' 'F'.
bool isElfFile(const fs::path& path);

}  // namespace launcher
