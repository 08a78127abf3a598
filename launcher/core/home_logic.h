// What the home screen shows and what its main button does, as plain functions
// of LauncherState and the shared update record, so they are tested without a
// window. The drawing itself is in home_screen.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/translate.h"  // N_
#include "build_update/installed_folder.h"
#include "build_update/update_info.h"
#include "play/game_executable.h"  // kGameFilesNotFound
#include "state/launcher_state.h"

namespace launcher {

// What the frame reads from the disk and the update record, once per frame.
struct HomeFacts {
  bool gameBuilt = false;            // ps2EntryRunner exists
  bool buildScriptPresent = false;   // build_game.sh exists
  UpdateState update = UpdateState::Idle;
  bool downloadFailed = false;       // Available, and downloadError is not empty
  bool cancelPending = false;        // Cancel was asked; the download is on its way back to Available
  bool setupToolPresent = false;     // qln_setup lies in the launcher folder
};

HomeFacts readHomeFacts(const UpdateInfo& info);

bool buildRunning(const LauncherState& state);
bool updateBusy(UpdateState update);

// The left part of the bottom bar: the first case that applies. An error
// status comes before the update offer, so that no failure is ever hidden;
// a status that is no error still gives way to the offer.
enum class BottomBarCase { BuildRunning, DiscSetupRunning, UpdateBusy, UpdateAvailable, Status, NotBuilt, Ready };
BottomBarCase bottomBarCase(const LauncherState& state, const HomeFacts& facts);

// The update offer ("Quillon %s is available." or "Update failed: %s" with its
// button) would be shown: Available, and the game built or the download failed.
bool updateOffered(const HomeFacts& facts);

// Everything the bottom bar holds this frame.
struct BottomBar {
  BottomBarCase left = BottomBarCase::Ready;
  bool offerBelowStatus = false;  // an error status on the first line, the offer on the second
  bool openLog = false;           // "Open log" beside the status
  bool cancel = false;            // "Cancel" beside the download's or the disc setup's bar
  bool cancelEnabled = false;     // false once Cancel was asked
  bool setUpFromDisc = false;     // "Set up from disc..." beside the status or the not-built line
};
BottomBar bottomBar(const LauncherState& state, const HomeFacts& facts);

// "Open log" belongs to the crash message of the last game run: it shows
// while that message is still the status (a later status of any kind hides
// it), never in Game Mode, and only with a game executable to find the log by.
bool openLogShown(const LauncherState& state);

// The bottom bar's update line: "Downloading Quillon %s..." while the update
// is busy; with the update Available, "Update failed: %s" after the warning
// icon when the last download failed, else "Quillon %s is available." after
// the circle-down icon; empty otherwise.
std::string updateLineText(const UpdateInfo& info, const HomeFacts& facts);

// The disc setup's line over its bar: "Setting up from disc  -  " and its step.
std::string discSetupLine(const LauncherState& state);

// "GPU  -  3x  -  windowed  -  2 mods  -  co-op host" and its variants.
std::string readyLine(const LauncherState& state);

// The main button: the first case that applies.
enum class MainButtonCase { Updating, Building, SettingUp, Play, Update, BuildGame };
MainButtonCase mainButtonCase(const LauncherState& state, const HomeFacts& facts);
std::string mainButtonLabel(MainButtonCase c);
bool mainButtonDisabled(MainButtonCase c);

// What a click on the main button (or gamepad Start) does in each case.
void pressMainButton(LauncherState& state, UpdateInfo& info, MainButtonCase c);

// Overlay text of a progress bar: "%d%%" of (int)(fraction x 100 + 0.5).
std::string percentText(float fraction);

// Fraction of the update download: the file's size on disk over the expected size.
float downloadFraction(uint64_t expectedSize, const std::filesystem::path& target);

// "The game stopped with an error (exit code 0x%X). run_log.txt has the details."
std::string gameExitMessage(int32_t exitCode);

// The status after a game run: empty for a good run with its log;
// gameExitMessage for a failed one; when run_log.txt could not be created
// (logError, the open's errno) "run_log.txt could not be written: <reason>",
// after "The game stopped with an error (exit code 0x%X). " for a failed run.
std::string gameEndMessage(int32_t exitCode, int logError);

// The game has ended with exitCode: the status tells a failure (an error) or
// a missing log (a notice after a good run), the mods are scanned again, the
// main button gets the focus back. logError is the handle's (0 when its log
// was opened); the game's handle is released here (a process the game left
// holding its output is pumped into run_log.txt in the background).
void finishGameRun(LauncherState& state, int32_t exitCode, int logError = 0);

// Start-up: the elf setting when it names an existing ELF file, else the
// automatic search; sets the not-found status when nothing is found.
void resolveGameExecutable(LauncherState& state);

// Start-up, after the game executable: the installer's notice becomes the
// status line, in place of an empty one or of "Game files not found" (the
// offer to set them up still stands beside it); a rollback, which is an
// error, in place of any.
void applyInstallNotice(LauncherState& state, const InstallNotice& notice);

// Files dropped on the window: the last one whose name looks like the game
// executable becomes the game executable and the elf setting; each mod
// archive (.zip, .7z, .tar.*...) is installed, one after the other.
void applyDroppedFiles(LauncherState& state, const std::vector<std::string>& paths);

// Once per frame: when an install from an archive has ended, the mods folder
// is scanned again and the Mods page brings the new mod into view, and the
// next archive waiting is started. True then.
bool takeModInstall(LauncherState& state);

// The bottom bar's text before the game is built, translated where it is drawn.
inline constexpr const char* kNotBuiltText =
    N_("The game is not built yet: Quillon builds it on this PC from your disc.");

}  // namespace launcher
