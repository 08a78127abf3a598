// The frame loop's sleep between frames (see frame_waiter.h). raylib reads the
// input in EndDrawing: it copies this frame's key and button states to
// "previous" and then polls the window's events. Our wait, after EndDrawing,
// is that poll continued: events it delivers land in raylib's "current" state
// and show as presses and releases in the next frame, as if the poll had
// brought them. raylib's own poll is called again only when no event came in
// between, so no edge is overwritten before a frame has seen it.
#include "app/frame_waiter.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/window_glue.h"
#include "common/frame_wake.h"
#include "core/frame_pacing.h"
#include "core/ui_activity.h"
#include "raylib.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace launcher {

namespace {

void sleepUntil(double when) {
  const double left = when - GetTime();
  if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

}  // namespace

WakeReason waitForNextFrame(double earliest, double deadline, bool& padAvailable) {
  const uint64_t seen = windowEventCount();
  double nextPadRead = GetTime() + kPadPollInterval;
  WakeReason reason = WakeReason::Deadline;
  for (;;) {
    if (takeFrameLoopWake()) { reason = WakeReason::News; break; }
    const double now = GetTime();
    if (now >= deadline) break;
    glfwWaitEventsTimeout(std::max(0.0, std::min(deadline, nextPadRead) - now));
    if (windowEventCount() != seen) { reason = WakeReason::Input; break; }
    if (GetTime() < nextPadRead) continue;
    // Nothing came since the last poll, so raylib's poll loses nothing: it
    // reads the gamepad (and delivers any event that has just arrived).
    PollInputEvents();
    if (windowEventCount() != seen) { reason = WakeReason::Input; break; }
    if (gamepadNews(padAvailable)) { reason = WakeReason::Gamepad; break; }
    nextPadRead = GetTime() + kPadPollInterval;
  }
  sleepUntil(earliest);
  return reason;
}

void waitWhileHidden(double seconds) {
  const double deadline = GetTime() + seconds;
  for (double now = GetTime(); now < deadline; now = GetTime()) {
    if (takeFrameLoopWake()) return;
    glfwWaitEventsTimeout(deadline - now);
  }
}

}  // namespace launcher
