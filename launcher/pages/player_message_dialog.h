// The messages the launcher queues for the player (state/player_message.h),
// drawn one at a time as a modal inside the window and answered with the pad
// alone: A takes the focused button (the first way forward), B closes.
#pragma once

namespace launcher {

struct LauncherState;

// Draws the oldest message waiting, once no other dialog is open; nothing
// while none waits. Call every frame inside the home screen's window.
void drawPlayerMessages(LauncherState& state);

}  // namespace launcher
