// What the launcher does around launcher.ini so that no setting is lost
// without a word: a file it cannot read is kept and never written over, a
// save that fails at exit leaves a note the next start shows, and what a
// killed save left behind is cleared at start.
#pragma once

#include <filesystem>
#include <string>

namespace launcher {

struct LauncherState;

// Start-up: clears stray temporary files of killed saves, narrows a
// launcher.ini others may read, reads it into state.settings and sets the
// status for a file that could not be read (state.settingsKept) or for the
// last exit's failed save.
void loadSettingsAtStart(LauncherState& state, const std::filesystem::path& file);

// Saves the settings unless the file is kept: 0, or the errno of the failure.
int saveSettingsOf(const LauncherState& state, const std::filesystem::path& file);

// Exit: saves the settings; when that fails, leaves a note for the next start
// beside launcher.ini or, when even that cannot be written, in the user's
// state folder ($XDG_STATE_HOME/quillon, else ~/.local/state/quillon).
void saveSettingsAtExit(const LauncherState& state, const std::filesystem::path& file);

// The player restored the defaults: launcher.ini will be written again.
void releaseKeptSettings(LauncherState& state);

// The note's place beside launcher.ini, and in the user's state folder.
std::filesystem::path unsavedNoteBeside(const std::filesystem::path& file);
std::filesystem::path unsavedNoteInStateFolder();

// "launcher.ini could not be read (...)": the status of a kept file.
std::string keptSettingsText(const std::string& reason);

}  // namespace launcher
