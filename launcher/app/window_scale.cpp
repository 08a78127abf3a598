// The window's place and the UI's scale (see window_scale.h). raylib answers a
// DPI scale of 1 unless its high-DPI mode is on, which the launcher does not
// use; GLFW, under raylib, knows the desktop's content scale, so we ask it.
#include "app/window_scale.h"

#include <vector>

#include "core/window_layout.h"
#include "raylib.h"
#include "widgets/ui.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace launcher {

namespace {

// Touched on the main thread only: GLFW calls back from its event functions.
GLFWwindow* gWindow = nullptr;
GLFWwindowcontentscalefun gPreviousScaleCallback = nullptr;
bool gScaleChanged = false;
float gNewScale = 1.0f;

void onContentScale(GLFWwindow* window, float xscale, float yscale) {
  if (gPreviousScaleCallback) gPreviousScaleCallback(window, xscale, yscale);
  gNewScale = yscale;  // the vertical component, as the UI scale has always used
  gScaleChanged = true;
}

std::vector<MonitorInfo> readMonitors() {
  int count = 0;
  GLFWmonitor** handles = glfwGetMonitors(&count);
  std::vector<MonitorInfo> monitors;
  for (int i = 0; handles && i < count; ++i) {
    MonitorInfo m;
    glfwGetMonitorPos(handles[i], &m.area.x, &m.area.y);
    if (const GLFWvidmode* mode = glfwGetVideoMode(handles[i])) {
      m.area.width = mode->width;
      m.area.height = mode->height;
    }
    glfwGetMonitorWorkarea(handles[i], &m.workArea.x, &m.workArea.y, &m.workArea.width, &m.workArea.height);
    float xscale = 1.0f;
    glfwGetMonitorContentScale(handles[i], &xscale, &m.scale);
    monitors.push_back(m);
  }
  return monitors;
}

ScreenRect windowRect() {
  ScreenRect rect;
  glfwGetWindowPos(gWindow, &rect.x, &rect.y);
  glfwGetWindowSize(gWindow, &rect.width, &rect.height);
  return rect;
}

FrameExtents frameExtents() {
  FrameExtents frame;
  glfwGetWindowFrameSize(gWindow, &frame.left, &frame.top, &frame.right, &frame.bottom);
  return frame;
}

void applyPlan(LauncherState& state, const WindowPlan& plan) {
  state.uiScale = plan.uiScale;
  state.monitorWidth = plan.monitorWidth;
  state.monitorHeight = plan.monitorHeight;
  if (!state.couchMode) SetWindowMinSize(plan.minWidth, plan.minHeight);
  SetWindowSize(plan.window.width, plan.window.height);
  SetWindowPosition(plan.window.x, plan.window.y);
}

}  // namespace

void layOutWindow(LauncherState& state) {
  gWindow = glfwGetCurrentContext();  // raylib's window, whose GL context it made current
  if (state.couchMode) SetWindowState(FLAG_WINDOW_UNDECORATED);
  if (!gWindow) return;
  const FrameExtents frame = state.couchMode ? FrameExtents{} : frameExtents();
  applyPlan(state, planWindow(readMonitors(), windowRect(), frame, state.couchMode));
  gScaleChanged = false;
  gPreviousScaleCallback = glfwSetWindowContentScaleCallback(gWindow, onContentScale);
}

bool followContentScale(LauncherState& state) {
  if (!gScaleChanged || !gWindow) return false;
  gScaleChanged = false;
  const float oldScale = state.uiScale;
  if (IsWindowMaximized() || IsWindowFullscreen()) {
    // The desktop decides the size of such a window; only the UI follows.
    state.uiScale = usableContentScale(gNewScale);
  } else {
    const FrameExtents frame = state.couchMode ? FrameExtents{} : frameExtents();
    applyPlan(state, planRescale(readMonitors(), windowRect(), frame, state.couchMode, oldScale, gNewScale));
  }
  if (state.uiScale == oldScale) return false;
  ui::applyTheme(state.uiScale);
  return true;
}

void stopFollowingContentScale() {
  if (!gWindow) return;
  glfwSetWindowContentScaleCallback(gWindow, gPreviousScaleCallback);
  gPreviousScaleCallback = nullptr;
  gWindow = nullptr;
}

}  // namespace launcher
