// The Advanced page's "Applications menu" row: one button that adds the
// launcher to the desktop's applications menu or removes it. Desktop only.
#pragma once

#include "state/launcher_state.h"

namespace launcher {

void drawAppMenuRow(LauncherState& state);

}  // namespace launcher
