// The window's place and the UI's scale (see window_scale.h). raylib answers a
// DPI scale of 1 unless its high-DPI mode is on, which the launcher does not
// use; GLFW, under raylib, knows the desktop's content scale, so we ask it.
#include "app/window_scale.h"

#include <vector>

#include "app/window_glue.h"
#include "core/window_layout.h"
#include "raylib.h"
#include "state/launcher_state.h"
#include "widgets/ui.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace launcher {

namespace {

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

ScreenRect windowRect(GLFWwindow* window) {
  ScreenRect rect;
  glfwGetWindowPos(window, &rect.x, &rect.y);
  glfwGetWindowSize(window, &rect.width, &rect.height);
  return rect;
}

FrameExtents frameExtents(GLFWwindow* window) {
  FrameExtents frame;
  glfwGetWindowFrameSize(window, &frame.left, &frame.top, &frame.right, &frame.bottom);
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
  GLFWwindow* window = glfwGetCurrentContext();  // raylib's window, whose GL context it made current
  if (state.couchMode) SetWindowState(FLAG_WINDOW_UNDECORATED);
  if (!window) return;
  const FrameExtents frame = state.couchMode ? FrameExtents{} : frameExtents(window);
  applyPlan(state, planWindow(readMonitors(), windowRect(window), frame, state.couchMode));
}

bool followContentScale(LauncherState& state) {
  float newScale = 1.0f;
  GLFWwindow* window = glfwGetCurrentContext();
  if (!takeContentScaleChange(newScale) || !window) return false;
  const float oldScale = state.uiScale;
  if (IsWindowMaximized() || IsWindowFullscreen()) {
    // The desktop decides the size of such a window; only the UI follows.
    state.uiScale = usableContentScale(newScale);
  } else {
    const FrameExtents frame = state.couchMode ? FrameExtents{} : frameExtents(window);
    applyPlan(state, planRescale(readMonitors(), windowRect(window), frame, state.couchMode, oldScale, newScale));
  }
  if (state.uiScale == oldScale) return false;
  ui::applyTheme(state.uiScale);
  return true;
}

}  // namespace launcher
