// The program's window-scale glue on a real raylib window in a private Xvfb:
// the window laid out at start-up, then a content-scale change delivered the
// way GLFW delivers it. GLFW on X11 reads one scale for the whole X server at
// start and never reports a change, so the test calls the window's
// content-scale callback itself, as GLFW does on desktops that report changes
// (a window moved to a monitor with another scale).
#include <gtest/gtest.h>
#include <stdlib.h>

// Xlib and raylib both name a type Font; Xlib's is renamed while it is read.
#define Font XlibFont
#include "x11_util.h"
#undef Font

#include "app/window_glue.h"
#include "app/window_scale.h"
#include "imgui.h"
#include "raylib.h"
#include "state/launcher_state.h"
#include "widgets/ui.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

using namespace launcher;

// The GL driver keeps memory until the process ends; that is not ours to report.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

TEST(WindowScale, ANewContentScaleResizesTheWindowAndRescalesTheUi) {
  ::unsetenv("DISPLAY");
  x11::TestDisplay server(2560, 1600);
  if (!server.ok()) GTEST_SKIP() << "no X server: " << server.error();
  ::setenv("DISPLAY", server.name().c_str(), 1);

  SetTraceLogLevel(LOG_WARNING);
  SetConfigFlags(FLAG_WINDOW_RESIZABLE);
  InitWindow(820, 640, "window scale test");
  ASSERT_TRUE(IsWindowReady());
  GLFWwindow* window = glfwGetCurrentContext();
  ASSERT_NE(window, nullptr);

  LauncherState state;
  layOutWindow(state);
  EXPECT_FLOAT_EQ(state.uiScale, 1.0f) << "no Xft.dpi: scale 1";
  EXPECT_EQ(state.monitorWidth, 2560);
  EXPECT_EQ(state.monitorHeight, 1600);
  int x = 0, y = 0, width = 0, height = 0;
  glfwGetWindowPos(window, &x, &y);
  glfwGetWindowSize(window, &width, &height);
  EXPECT_EQ(x, 870);
  EXPECT_EQ(y, 480);
  EXPECT_EQ(width, 820);
  EXPECT_EQ(height, 640);

  ImGuiContext* context = ImGui::CreateContext();
  installWindowGlue();
  ui::applyTheme(state.uiScale);
  EXPECT_FALSE(followContentScale(state)) << "no news yet";

  // The callback the window glue installed, called as GLFW calls it.
  const GLFWwindowcontentscalefun callback = glfwSetWindowContentScaleCallback(window, nullptr);
  glfwSetWindowContentScaleCallback(window, callback);
  ASSERT_NE(callback, nullptr) << "the window glue follows the content scale";
  callback(window, 2.0f, 2.0f);
  EXPECT_TRUE(followContentScale(state));
  EXPECT_FLOAT_EQ(state.uiScale, 2.0f);
  EXPECT_FLOAT_EQ(ImGui::GetStyle().FontScaleDpi, 2.0f);
  EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowPadding.x, 40.0f) << "20 at scale 1, once times 2";
  glfwGetWindowPos(window, &x, &y);
  glfwGetWindowSize(window, &width, &height);
  // Twice the size, moved up only as far as the screen's bottom needs.
  EXPECT_EQ(width, 1640);
  EXPECT_EQ(height, 1280);
  EXPECT_EQ(x, 870);
  EXPECT_EQ(y, 320);
  EXPECT_FALSE(followContentScale(state)) << "one change is applied once";

  // The same scale reported again changes nothing.
  callback(window, 2.0f, 2.0f);
  EXPECT_FALSE(followContentScale(state));
  EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowPadding.x, 40.0f);

  // Back to 1x: the window shrinks where it stands.
  callback(window, 1.0f, 1.0f);
  EXPECT_TRUE(followContentScale(state));
  EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowPadding.x, 20.0f);
  glfwGetWindowSize(window, &width, &height);
  EXPECT_EQ(width, 820);
  EXPECT_EQ(height, 640);

  removeWindowGlue();
  EXPECT_EQ(glfwSetWindowContentScaleCallback(window, nullptr), nullptr) << "the callback is removed at exit";
  ImGui::DestroyContext(context);
  CloseWindow();
}

}  // namespace
