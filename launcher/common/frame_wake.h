// How a worker thread tells the frame loop that it has news (an update check
// answered, a LAN list read, a mod scan done, the game's output closed), so
// that a loop asleep until something changes draws again at once. The libraries
// with workers know nothing of the window: the program installs the waker (for
// the launcher, one that posts an empty window event), and without one a wake
// only leaves its mark for takeFrameLoopWake.
#pragma once

namespace launcher {

// Installs the function that interrupts the loop's wait; null removes it. The
// waker must be safe to call from any thread. Called by the main thread only.
void setFrameLoopWaker(void (*waker)());

// From any thread, after the news is where the frame loop reads it.
void wakeFrameLoop();

// The frame loop: true (once) when a wake came since the last call.
bool takeFrameLoopWake();

}  // namespace launcher
