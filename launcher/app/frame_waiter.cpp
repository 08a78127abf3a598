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
#include <mutex>
#include <thread>

#include "common/frame_wake.h"
#include "core/frame_pacing.h"
#include "core/ui_activity.h"
#include "raylib.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace launcher {

namespace {

// Touched on the main thread only: GLFW calls back from its event functions.
uint64_t gEvents = 0;
uint64_t gRepaints = 0;
GLFWwindow* gWindow = nullptr;

// Workers post an empty event only while the window library is up.
std::mutex gPostLock;
bool gCanPost = false;

void postEmptyEvent() {
  std::lock_guard<std::mutex> guard(gPostLock);
  if (gCanPost) glfwPostEmptyEvent();
}

// One hook per callback kind (Tag), calling the callback it replaced first.
// Repaint: the event may have spoilt what the window shows.
template <int Tag, bool Repaint, typename... Args>
struct Hook {
  static inline void (*previous)(GLFWwindow*, Args...) = nullptr;
  static void call(GLFWwindow* window, Args... args) {
    if (previous) previous(window, args...);
    ++gEvents;
    if (Repaint) ++gRepaints;
  }
};

using KeyHook = Hook<0, false, int, int, int, int>;
using CharHook = Hook<1, false, unsigned>;
using ButtonHook = Hook<2, false, int, int, int>;
using CursorHook = Hook<3, false, double, double>;
using EnterHook = Hook<4, false, int>;
using ScrollHook = Hook<5, false, double, double>;
using DropHook = Hook<6, false, int, const char**>;
using SizeHook = Hook<7, true, int, int>;
using FramebufferHook = Hook<8, true, int, int>;
using PosHook = Hook<9, false, int, int>;
using MaximizeHook = Hook<10, true, int>;
using IconifyHook = Hook<11, true, int>;
using FocusHook = Hook<12, false, int>;
using RefreshHook = Hook<13, true>;  // uncovered, or shown again
using CloseHook = Hook<14, false>;
using ScaleHook = Hook<15, true, float, float>;

GLFWjoystickfun gPreviousJoystick = nullptr;
void onJoystick(int jid, int event) {
  if (gPreviousJoystick) gPreviousJoystick(jid, event);
  ++gEvents;
}

template <typename HookType, typename Setter>
void hook(Setter set) {
  HookType::previous = set(gWindow, HookType::call);
}

template <typename HookType, typename Setter>
void unhook(Setter set) {
  set(gWindow, HookType::previous);
  HookType::previous = nullptr;
}

void sleepUntil(double when) {
  const double left = when - GetTime();
  if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

}  // namespace

void installFrameWaiter() {
  gWindow = glfwGetCurrentContext();  // raylib's window, whose GL context it made current
  if (!gWindow) return;
  hook<KeyHook>(glfwSetKeyCallback);
  hook<CharHook>(glfwSetCharCallback);
  hook<ButtonHook>(glfwSetMouseButtonCallback);
  hook<CursorHook>(glfwSetCursorPosCallback);
  hook<EnterHook>(glfwSetCursorEnterCallback);
  hook<ScrollHook>(glfwSetScrollCallback);
  hook<DropHook>(glfwSetDropCallback);
  hook<SizeHook>(glfwSetWindowSizeCallback);
  hook<FramebufferHook>(glfwSetFramebufferSizeCallback);
  hook<PosHook>(glfwSetWindowPosCallback);
  hook<MaximizeHook>(glfwSetWindowMaximizeCallback);
  hook<IconifyHook>(glfwSetWindowIconifyCallback);
  hook<FocusHook>(glfwSetWindowFocusCallback);
  hook<RefreshHook>(glfwSetWindowRefreshCallback);
  hook<CloseHook>(glfwSetWindowCloseCallback);
  hook<ScaleHook>(glfwSetWindowContentScaleCallback);
  gPreviousJoystick = glfwSetJoystickCallback(onJoystick);
  {
    std::lock_guard<std::mutex> guard(gPostLock);
    gCanPost = true;
  }
  setFrameLoopWaker(postEmptyEvent);
}

void removeFrameWaiter() {
  if (!gWindow) return;
  setFrameLoopWaker(nullptr);
  {
    // A worker that took the waker before it was removed posts nothing now.
    std::lock_guard<std::mutex> guard(gPostLock);
    gCanPost = false;
  }
  glfwSetJoystickCallback(gPreviousJoystick);
  gPreviousJoystick = nullptr;
  unhook<ScaleHook>(glfwSetWindowContentScaleCallback);
  unhook<CloseHook>(glfwSetWindowCloseCallback);
  unhook<RefreshHook>(glfwSetWindowRefreshCallback);
  unhook<FocusHook>(glfwSetWindowFocusCallback);
  unhook<IconifyHook>(glfwSetWindowIconifyCallback);
  unhook<MaximizeHook>(glfwSetWindowMaximizeCallback);
  unhook<PosHook>(glfwSetWindowPosCallback);
  unhook<FramebufferHook>(glfwSetFramebufferSizeCallback);
  unhook<SizeHook>(glfwSetWindowSizeCallback);
  unhook<DropHook>(glfwSetDropCallback);
  unhook<ScrollHook>(glfwSetScrollCallback);
  unhook<EnterHook>(glfwSetCursorEnterCallback);
  unhook<CursorHook>(glfwSetCursorPosCallback);
  unhook<ButtonHook>(glfwSetMouseButtonCallback);
  unhook<CharHook>(glfwSetCharCallback);
  unhook<KeyHook>(glfwSetKeyCallback);
  gWindow = nullptr;
}

uint64_t windowEventCount() { return gEvents; }

uint64_t windowRepaintCount() { return gRepaints; }

WakeReason waitForNextFrame(double earliest, double deadline, bool& padAvailable) {
  const uint64_t seen = gEvents;
  double nextPadRead = GetTime() + kPadPollInterval;
  WakeReason reason = WakeReason::Deadline;
  for (;;) {
    if (takeFrameLoopWake()) { reason = WakeReason::News; break; }
    const double now = GetTime();
    if (now >= deadline) break;
    glfwWaitEventsTimeout(std::max(0.0, std::min(deadline, nextPadRead) - now));
    if (gEvents != seen) { reason = WakeReason::Input; break; }
    if (GetTime() < nextPadRead) continue;
    // Nothing came since the last poll, so raylib's poll loses nothing: it
    // reads the gamepad (and delivers any event that has just arrived).
    PollInputEvents();
    if (gEvents != seen) { reason = WakeReason::Input; break; }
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
