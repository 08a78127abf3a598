// What the crash dialog shows after a game run that ended with a signal or a
// non-zero exit code, which buttons it offers and what they do; and the
// support file's dialog (the list of what goes in, then where it went). Plain
// functions of LauncherState; the drawing is pages/game_end_dialogs.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "state/launcher_state.h"
#include "support_file/support_file.h"

namespace launcher {

// In words a player understands: "segmentation fault", "aborted", ...;
// "signal 42" for one without a name.
std::string signalWords(int signal);

// "The game crashed (segmentation fault)." for a signal; the exit code's
// message otherwise (gameExitMessage).
std::string crashHeadline(int32_t exitCode);

// The last lines of the log (at most maxLines, from its last 64 KiB), each
// made safe to show as text: control characters become spaces, a line
// longer than 400 bytes is cut.
std::vector<std::string> readLogTail(const std::filesystem::path& log, size_t maxLines);

// A game run ended (finishGameRun calls it): for a signal or a non-zero
// exit, the crash record gets its headline and the log's last lines; a good
// run clears it.
void noteGameCrash(LauncherState& state, int32_t exitCode);

// The window is back after the run: the crash dialog opens when the run
// crashed. Apart from noteGameCrash, so that only the program's return from a
// game opens it, not every caller that records a run's end.
void openCrashDialog(LauncherState& state);

struct CrashButtons {
  bool openLog = false;   // on the desktop, with a log to open
  bool supportFile = true;
  bool close = true;
};
CrashButtons crashButtons(const LauncherState& state);

// ---------------------------------------------------------------------------
// The support file
// ---------------------------------------------------------------------------
// What the support file is made of for this player and this machine.
SupportInputs supportInputsFor(const LauncherState& state);

// Opens the support-file dialog (from the crash dialog or the Advanced page).
void askForSupportFile(LauncherState& state);

// "Save" in the dialog: the file is written on a worker into the launcher folder.
void saveSupportFile(LauncherState& state);

// Once per frame while the dialog shows: takes the worker's outcome.
void pollSupportFile(LauncherState& state);

// "Saved as <path>." or "The support file could not be saved: <reason>";
// empty while nothing was written yet.
std::string supportFileOutcome(const SupportFileRun& run);

}  // namespace launcher
