// The Advanced page's applications-menu row as plain functions: what the row
// shows for the entry in place, and what its button does, so the tests call
// them without a window. The launcher program is the running one.
#pragma once

#include <filesystem>
#include <string>

#include "process/app_menu.h"
#include "state/launcher_state.h"

namespace launcher {

// The icon we install is the window icon, which is painted 256 x 256.
inline constexpr int kAppMenuIconSize = 256;

struct AppMenuRow {
  std::string button;  // "Add to applications menu" or "Remove from applications menu"
  std::string help;
  bool removes = false;
};

// What the row offers for the entry in place; `otherProgram` is the program of
// an entry that starts another copy of the launcher (may be empty).
AppMenuRow appMenuRow(AppMenuEntry entry, const std::string& otherProgram);

// The running launcher program (/proc/self/exe), by the path that keeps
// leading to it in an installed folder (<folder>/QuillonLauncher), or
// QuillonLauncher in the launcher folder when that link cannot be read.
std::filesystem::path launcherProgram();

// Adds (or replaces) the entry for this launcher and its icon (PNG bytes),
// for the command line: the entry's path, or false with the reason.
bool addLauncherToAppMenu(const std::string& iconPng, std::filesystem::path& entry, std::string& error);

// The row for the entry in place now, looked up afresh.
AppMenuRow currentAppMenuRow();

// The button: adds the entry and the icon (PNG bytes), or removes them when
// this launcher's entry is in place. A failure becomes the status line; a
// success clears only an earlier failure of this button.
void toggleAppMenu(LauncherState& state, const std::string& iconPng);

}  // namespace launcher
