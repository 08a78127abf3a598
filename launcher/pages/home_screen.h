// The home screen: header with the product mark and title, the tab area, and
// the bottom bar with the status line, the main button and the two dialogs.
#pragma once

namespace launcher {

struct HomeFacts;
struct LauncherState;
struct PageRecords;

// Draws one frame of the home screen inside the current ImGui frame.
void drawHomeScreen(LauncherState& state, PageRecords& records, const HomeFacts& facts);

}  // namespace launcher
