// The window glue (see window_glue.h). GLFW keeps one callback per kind and
// window, and raylib has set them all: each of ours calls the one it replaced
// first, so raylib's input state is complete before we count or note anything.
//
// Supported: every window callback raylib uses, the joystick callback, the
// workers' empty event. Not here: GLFW's monitor callback (raylib asks the
// monitors each time), the error callback (raylib's own).
#include "app/window_glue.h"

#include <mutex>
#include <type_traits>

#include "common/frame_wake.h"  // Required for: setFrameLoopWaker()
#include "core/imgui_impl_raylib.h"  // Required for: ImGui_ImplRaylib_OnMouseButton()
#include "core/ui_input.h"           // Required for: setPadIdentityReader()

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace launcher {

namespace {

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------
struct WindowGlueData {
  GLFWwindow* window = nullptr;  // raylib's; null before install and after remove

  // The callbacks ours replaced, each called first by ours; remove puts them back.
  GLFWkeyfun key = nullptr;
  GLFWcharfun character = nullptr;
  GLFWmousebuttonfun mouseButton = nullptr;
  GLFWcursorposfun cursorPos = nullptr;
  GLFWcursorenterfun cursorEnter = nullptr;
  GLFWscrollfun scroll = nullptr;
  GLFWdropfun drop = nullptr;
  GLFWwindowsizefun size = nullptr;
  GLFWframebuffersizefun framebufferSize = nullptr;
  GLFWwindowposfun pos = nullptr;
  GLFWwindowmaximizefun maximize = nullptr;
  GLFWwindowiconifyfun iconify = nullptr;
  GLFWwindowfocusfun focus = nullptr;
  GLFWwindowrefreshfun refresh = nullptr;  // uncovered, or shown again
  GLFWwindowclosefun close = nullptr;
  GLFWwindowcontentscalefun contentScale = nullptr;
  GLFWjoystickfun joystick = nullptr;

  // Main thread only: GLFW calls back from its event functions.
  uint64_t events = 0;
  uint64_t repaints = 0;
  bool scaleChanged = false;
  float newScale = 1.0f;

  // Workers post an empty event only while the window library is up.
  std::mutex postLock;
  bool canPost = false;
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------
// The one record of the glue. It cannot hang off the window (GLFW's user
// pointer): the joystick callback gets no window, and the workers' waker is a
// plain function (common/frame_wake.h) that gets nothing at all.
WindowGlueData gGlue;

WindowGlueData& glueData() { return gGlue; }

// ---------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------
// The plain kinds: the replaced callback, then the count. Repaint: the event
// may have spoilt what the window shows.
template <typename Fn>
struct Chain;
template <typename... Args>
struct Chain<void (*)(GLFWwindow*, Args...)> {
  template <auto Member, bool Repaint>
  static void call(GLFWwindow* window, Args... args) {
    WindowGlueData& glue = glueData();
    if (glue.*Member) (glue.*Member)(window, args...);
    ++glue.events;
    if (Repaint) ++glue.repaints;
  }
};

void onMouseButton(GLFWwindow* window, int button, int action, int mods) {
  WindowGlueData& glue = glueData();
  if (glue.mouseButton) glue.mouseButton(window, button, action, mods);
  ImGui_ImplRaylib_OnMouseButton(button, action == GLFW_PRESS);
  ++glue.events;
}

void onContentScale(GLFWwindow* window, float xscale, float yscale) {
  WindowGlueData& glue = glueData();
  if (glue.contentScale) glue.contentScale(window, xscale, yscale);
  glue.newScale = yscale;
  glue.scaleChanged = true;
  ++glue.events;
  ++glue.repaints;
}

void onJoystick(int jid, int event) {
  WindowGlueData& glue = glueData();
  if (glue.joystick) glue.joystick(jid, event);
  ++glue.events;
}

void postEmptyEvent() {
  WindowGlueData& glue = glueData();
  std::lock_guard<std::mutex> guard(glue.postLock);
  if (glue.canPost) glfwPostEmptyEvent();
}

template <auto Member, bool Repaint = false, typename Setter>
void hook(WindowGlueData& glue, Setter set) {
  using Fn = std::remove_reference_t<decltype(glue.*Member)>;
  glue.*Member = set(glue.window, &Chain<Fn>::template call<Member, Repaint>);
}

template <auto Member, typename Setter>
void unhook(WindowGlueData& glue, Setter set) {
  set(glue.window, glue.*Member);
  glue.*Member = nullptr;
}

// What GLFW knows of a pad: its device name, the name of the button mapping
// it matched and its GUID (raylib keeps only the first).
PadIdentity readPadIdentity(int pad) {
  PadIdentity identity;
  const char* name = glfwGetJoystickName(pad);
  const char* mapping = glfwJoystickIsGamepad(pad) ? glfwGetGamepadName(pad) : nullptr;
  const char* guid = glfwGetJoystickGUID(pad);
  identity.name = name ? name : "";
  identity.mappingName = mapping ? mapping : "";
  identity.guid = guid ? guid : "";
  return identity;
}

}  // namespace

// ---------------------------------------------------------------------------
// Install and remove
// ---------------------------------------------------------------------------
void installWindowGlue() {
  WindowGlueData& glue = glueData();
  glue.window = glfwGetCurrentContext();  // raylib's window, whose GL context it made current
  if (!glue.window) return;
  hook<&WindowGlueData::key>(glue, glfwSetKeyCallback);
  hook<&WindowGlueData::character>(glue, glfwSetCharCallback);
  glue.mouseButton = glfwSetMouseButtonCallback(glue.window, onMouseButton);
  hook<&WindowGlueData::cursorPos>(glue, glfwSetCursorPosCallback);
  hook<&WindowGlueData::cursorEnter>(glue, glfwSetCursorEnterCallback);
  hook<&WindowGlueData::scroll>(glue, glfwSetScrollCallback);
  hook<&WindowGlueData::drop>(glue, glfwSetDropCallback);
  hook<&WindowGlueData::size, true>(glue, glfwSetWindowSizeCallback);
  hook<&WindowGlueData::framebufferSize, true>(glue, glfwSetFramebufferSizeCallback);
  hook<&WindowGlueData::pos>(glue, glfwSetWindowPosCallback);
  hook<&WindowGlueData::maximize, true>(glue, glfwSetWindowMaximizeCallback);
  hook<&WindowGlueData::iconify, true>(glue, glfwSetWindowIconifyCallback);
  hook<&WindowGlueData::focus>(glue, glfwSetWindowFocusCallback);
  hook<&WindowGlueData::refresh, true>(glue, glfwSetWindowRefreshCallback);
  hook<&WindowGlueData::close>(glue, glfwSetWindowCloseCallback);
  glue.scaleChanged = false;
  glue.contentScale = glfwSetWindowContentScaleCallback(glue.window, onContentScale);
  glue.joystick = glfwSetJoystickCallback(onJoystick);
  {
    std::lock_guard<std::mutex> guard(glue.postLock);
    glue.canPost = true;
  }
  setFrameLoopWaker(postEmptyEvent);
  setPadIdentityReader(readPadIdentity);
}

void removeWindowGlue() {
  WindowGlueData& glue = glueData();
  if (!glue.window) return;
  setPadIdentityReader(nullptr);
  setFrameLoopWaker(nullptr);
  {
    // A worker that took the waker before it was removed posts nothing now.
    std::lock_guard<std::mutex> guard(glue.postLock);
    glue.canPost = false;
  }
  glfwSetJoystickCallback(glue.joystick);
  glue.joystick = nullptr;
  unhook<&WindowGlueData::contentScale>(glue, glfwSetWindowContentScaleCallback);
  unhook<&WindowGlueData::close>(glue, glfwSetWindowCloseCallback);
  unhook<&WindowGlueData::refresh>(glue, glfwSetWindowRefreshCallback);
  unhook<&WindowGlueData::focus>(glue, glfwSetWindowFocusCallback);
  unhook<&WindowGlueData::iconify>(glue, glfwSetWindowIconifyCallback);
  unhook<&WindowGlueData::maximize>(glue, glfwSetWindowMaximizeCallback);
  unhook<&WindowGlueData::pos>(glue, glfwSetWindowPosCallback);
  unhook<&WindowGlueData::framebufferSize>(glue, glfwSetFramebufferSizeCallback);
  unhook<&WindowGlueData::size>(glue, glfwSetWindowSizeCallback);
  unhook<&WindowGlueData::drop>(glue, glfwSetDropCallback);
  unhook<&WindowGlueData::scroll>(glue, glfwSetScrollCallback);
  unhook<&WindowGlueData::cursorEnter>(glue, glfwSetCursorEnterCallback);
  unhook<&WindowGlueData::cursorPos>(glue, glfwSetCursorPosCallback);
  unhook<&WindowGlueData::mouseButton>(glue, glfwSetMouseButtonCallback);
  unhook<&WindowGlueData::character>(glue, glfwSetCharCallback);
  unhook<&WindowGlueData::key>(glue, glfwSetKeyCallback);
  glue.window = nullptr;
}

// ---------------------------------------------------------------------------
// What the callbacks noted
// ---------------------------------------------------------------------------
uint64_t windowEventCount() { return glueData().events; }

uint64_t windowRepaintCount() { return glueData().repaints; }

bool takeContentScaleChange(float& newScale) {
  WindowGlueData& glue = glueData();
  if (!glue.scaleChanged) return false;
  glue.scaleChanged = false;
  newScale = glue.newScale;
  return true;
}

// ---------------------------------------------------------------------------
// Asked by the program
// ---------------------------------------------------------------------------
// Restored when minimised, mapped when hidden or unmapped behind raylib's
// back, then given the input focus (through the window manager when there is
// one). Showing a window that shows already changes nothing.
void bringWindowToFront() {
  GLFWwindow* window = glueData().window;
  if (window == nullptr) return;
  if (glfwGetWindowAttrib(window, GLFW_ICONIFIED)) glfwRestoreWindow(window);
  glfwShowWindow(window);
  glfwFocusWindow(window);
}

}  // namespace launcher
