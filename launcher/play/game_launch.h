// Play: the checks before the game may start, the settings turned into the
// game's ZEPH_* environment, and the start of ps2EntryRunner with its console
// output in run_log.txt.
#pragma once

#include <string>
#include <vector>

#include "process/child_environment.h"
#include "state/player_message.h"

namespace launcher {

struct LauncherSettings;
struct LauncherState;

// The game's environment changes, in the order they are applied.
std::vector<EnvChange> gameEnvironment(const LauncherSettings& settings, bool gameMode);

// Checks, saves the settings and starts the game. On success `game` holds it,
// the status cleared and the window hidden; on failure the status says why (and
// a failed start also tells the player: the desktop's warning box in the
// desktop layout, a message inside the window in the couch layouts).
// When the settings cannot be saved, nothing starts: state.settingsSaveFailure
// says why and state.settingsDialogRequest asks the player to play anyway
// (playWithUnsavedSettings) or go back (keepUnsavedSettings).
void launchGame(LauncherState& state);

// The message inside the window after the game failed to start with `error`:
// try again, or rebuild the game when this launcher folder can.
PlayerMessage gameStartFailure(const std::string& error);

// The player chose to play although the settings could not be saved.
void playWithUnsavedSettings(LauncherState& state);

// The start that waited for the memory cards' backup goes on, saving the
// settings again when the first attempt did.
void resumeGameStart(LauncherState& state, bool saveSettings);

// The player went back: the status keeps the reason in sight.
void keepUnsavedSettings(LauncherState& state);

// "Your settings could not be saved: ..." for the question before the game starts.
std::string unsavedSettingsQuestion(const LauncherState& state);

}  // namespace launcher
