// The built launcher on desktops of several sizes and scales, each a private
// Xvfb: the desktop's scale set as a desktop sets it (Xft.dpi in the X
// server's resources, which GLFW reads), a panel announced as a window manager
// announces it (_NET_WORKAREA). Checks the window's place and size, and that
// the main button is drawn whole where the in-process harness puts it at that
// scale and window size; saves a screenshot of each for a person to look at.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "launcher_process.h"
#include "pages/pages.h"
#include "ui_harness.h"
#include "widgets/icons.h"
#include "launcher_screen.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;


// The desktop's scale as the X resource desktops set (what `xrdb` would merge).
void setXftDpi(Display* display, int dpi) {
  const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
  XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  XSync(display, False);
}

// What a window manager with a panel tells its clients: it supports the work
// area, the current desktop is 0 and its work area is this rectangle. The
// check window lives as long as the test's connection.
void announceWorkArea(Display* display, int x, int y, int width, int height) {
  const Window root = DefaultRootWindow(display);
  const Window check = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  const Atom wmCheck = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  const Atom workArea = XInternAtom(display, "_NET_WORKAREA", False);
  const Atom desktop = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
  const long checkId = static_cast<long>(check);
  XChangeProperty(display, root, wmCheck, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&checkId), 1);
  XChangeProperty(display, check, wmCheck, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&checkId), 1);
  const long atoms[] = {static_cast<long>(workArea), static_cast<long>(desktop)};
  XChangeProperty(display, root, supported, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms), 2);
  const long area[] = {x, y, width, height};
  XChangeProperty(display, root, workArea, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(area), 4);
  const long current = 0;
  XChangeProperty(display, root, desktop, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&current), 1);
  XSync(display, False);
}

struct Box {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
  int pixels = 0;
};

// The pixels of a colour inside a rectangle of the picture, and their bounds.
Box colourBox(const x11::Picture& shot, int left, int top, int right, int bottom, int r, int g, int b) {
  Box box;
  box.x0 = shot.width, box.y0 = shot.height;
  for (int y = std::max(0, top); y <= std::min(bottom, shot.height - 1); ++y) {
    for (int x = std::max(0, left); x <= std::min(right, shot.width - 1); ++x) {
      const unsigned char* p = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
      if (std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3) {
        ++box.pixels;
        box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x), box.y1 = std::max(box.y1, y);
      }
    }
  }
  return box;
}

struct Case {
  const char* name;        // also the screenshot's name
  int screenWidth, screenHeight;
  int xftDpi;              // 0: none set (96 dpi)
  int panelHeight;         // a panel along the bottom edge; 0: none
  const char* ui;          // QUILLON_LAUNCHER_UI
  int x, y, width, height; // the window expected
  float uiScale;           // the scale expected
};

const Case kCases[] = {
    {"desktop_1x", 1280, 800, 0, 0, "", 230, 80, 820, 640, 1.0f},
    {"desktop_1.25_1366x768_panel", 1366, 768, 120, 40, "", 170, 0, 1025, 728, 1.25f},
    {"desktop_2x", 2560, 1600, 192, 0, "", 460, 160, 1640, 1280, 2.0f},
    {"gamemode_1x", 1024, 640, 0, 0, "gamescope", 0, 0, 1024, 640, 1.0f},
    {"gamemode_1.25_1366x768", 1366, 768, 120, 0, "gamescope", 0, 0, 1366, 768, 1.25f},
    {"gamemode_2x", 1280, 800, 192, 0, "gamescope", 0, 0, 1280, 800, 2.0f},
};

// A private server of the case's screen size.
class LauncherScale : public e2e::LauncherScreenTest, public ::testing::WithParamInterface<Case> {
 protected:
  LauncherScale() : LauncherScreenTest(GetParam().screenWidth, GetParam().screenHeight) {}

  void run(const Case& c) {
    SCOPED_TRACE(c.name);
    Display* display = display_;
    if (c.xftDpi) setXftDpi(display, c.xftDpi);
    if (c.panelHeight) announceWorkArea(display, 0, 0, c.screenWidth, c.screenHeight - c.panelHeight);

    LauncherProcess launcher(folder_ / "QuillonLauncher", displayName(), c.ui);
    ASSERT_TRUE(launcher.started());
    x11::Picture shot;
    const Window window = waitForHomeScreen(launcher, &shot);
    ASSERT_NE(window, 0u) << "the launcher window never appeared";
    ASSERT_TRUE(x11::waitUntilStill(display, window, 0.8, 30));
    ASSERT_TRUE(x11::grab(display, window, shot));
    x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/scale_" + c.name + ".png");

    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(attributes.width, c.width);
    EXPECT_EQ(attributes.height, c.height);

    // The main button where the harness draws it at this scale and size: whole,
    // inside the window, in the accent green.
    UiHarness harness(c.uiScale, ImVec2(static_cast<float>(attributes.width), static_cast<float>(attributes.height)));
    harness.frames(3);
    const ui_hooks::Item* play = harness.find(std::string(kIconPlay) + "  PLAY");
    ASSERT_NE(play, nullptr);
    const int left = static_cast<int>(play->min.x), top = static_cast<int>(play->min.y);
    const int right = static_cast<int>(play->max.x) - 1, bottom = static_cast<int>(play->max.y) - 1;
    EXPECT_LE(bottom, attributes.height - 1) << "PLAY reaches below the window";
    EXPECT_LE(right, attributes.width - 1) << "PLAY reaches past the window's right edge";
    const int margin = static_cast<int>(ImGui::GetFontSize());
    const Box box = colourBox(shot, left - margin, top - margin, right + margin, bottom + margin, 84, 199, 92);
    EXPECT_NEAR(box.x0, left, 2);
    EXPECT_NEAR(box.y0, top, 2);
    EXPECT_NEAR(box.x1, right, 2);
    EXPECT_NEAR(box.y1, bottom, 2);
    // The label's dark text and the rounded corners take part of the button.
    EXPECT_GT(box.pixels, (right - left + 1) * (bottom - top + 1) * 6 / 10) << "PLAY is not drawn whole";

    shootEveryTab(display, window, harness, c.name);
    x11::sendCloseRequest(display, window);
    EXPECT_TRUE(launcher.waitForExit(30)) << "the close request did not end the launcher";
  }

  // Every page at this scale, for a person to look at: each tab clicked where
  // the harness has it, the pointer then put aside, the settled picture saved.
  void shootEveryTab(Display* display, Window window, UiHarness& harness, const std::string& name) {
    static const char* const kPages[ui::kTabCount] = {"display", "graphics", "audio_input", "mods",
                                                      "coop",    "lan",      "advanced"};
    x11::Picture before;
    ASSERT_TRUE(x11::grab(display, window, before));
    for (int tab = 0; tab < ui::kTabCount; ++tab) {
      SCOPED_TRACE(kPages[tab]);
      const ui_hooks::Item* item = harness.find(ui::kSettingsTabs[tab].label);
      ASSERT_NE(item, nullptr);
      x11::click(display, window, static_cast<int>((item->min.x + item->max.x) / 2),
                 static_cast<int>((item->min.y + item->max.y) / 2));
      // The click is drawn before the pointer leaves: a large window draws
      // slowly, and a pointer gone by the next frame takes the click with it.
      ASSERT_TRUE(x11::waitUntilStill(display, window, 0.8, 30));
      x11::movePointer(display, window, 2, before.height - 2);
      ASSERT_TRUE(x11::waitUntilStill(display, window, 0.8, 30));
      x11::Picture shot;
      ASSERT_TRUE(x11::grab(display, window, shot));
      if (tab > 0) {
        EXPECT_NE(shot.rgb, before.rgb) << "the tab click showed no new page";
      }
      x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/scale_" + name + "_" + std::to_string(tab + 1) + "_" +
                              kPages[tab] + ".png");
      before = shot;
    }
  }

};

// One test per desktop, so that each has its own time limit.
TEST_P(LauncherScale, PlacesTheWindowAndDrawsEveryPage) { run(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Desktops, LauncherScale, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
