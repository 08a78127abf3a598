// The Advanced page's "Applications menu" row: one button that adds the
// launcher to the desktop's applications menu or removes it. Desktop only.
#pragma once

namespace launcher {

struct LauncherState;

void drawAppMenuRow(LauncherState& state);

}  // namespace launcher
