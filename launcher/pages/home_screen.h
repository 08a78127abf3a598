// The home screen: header with the product mark and title, the tab area, and
// the bottom bar with the status line, the main button and the two dialogs.
#pragma once

#include "build_update/update_info.h"
#include "core/home_logic.h"

namespace launcher {

struct LauncherState;

// Draws one frame of the home screen inside the current ImGui frame.
void drawHomeScreen(LauncherState& state, UpdateInfo& info, const HomeFacts& facts);

}  // namespace launcher
