// Where the launcher window goes: monitors with their places, work areas and
// content scales, the window as the window library opened it, and the plan the
// launcher applies. Several monitors cannot be had under Xvfb; the tables
// stand in for them (launcher_scale_e2e_test runs the one-monitor path).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/window_layout.h"

using namespace launcher;

namespace {

// Builds a monitor whose work area is `work`, or the whole `area` when `work` has zero width, so
// cases without panels can leave it out.
MonitorInfo monitor(ScreenRect area, float scale, ScreenRect work = {}) {
  MonitorInfo m;
  m.area = area;
  m.workArea = work.width ? work : area;
  m.scale = scale;
  return m;
}

// Writes a rectangle as "x,y WxH" so that one EXPECT_EQ compares all four values and a failure
// prints them together.
std::string text(const ScreenRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// Given as the monitor's scale in the "not a number" cases, where the plan must fall back to scale
// 1.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---------------------------------------------------------------------------
// At start-up
// ---------------------------------------------------------------------------
struct PlanCase {
  // One start-up case: the monitors, the window as opened with its frame extents and layout, then
  // the expected monitor index (-1 when there is none), window, minimum size and UI scale.
  const char* name;
  std::vector<MonitorInfo> monitors;
  ScreenRect created;
  FrameExtents frame;
  bool couch;
  int monitor;
  ScreenRect window;
  int minWidth, minHeight;
  float uiScale;
};

const ScreenRect kAt{100, 100, 820, 640};  // where the window library opened the window

// Each expected size follows from 820 x 640 times the clamped scale, cut to the work area and
// centred in it. For example, at 1.25 on 1366 x 768 the width is 1025 and the height 800 is cut to
// 768; x = (1366 - 1025) / 2 = 170.5, which becomes 170; the minimum 640 x 480 becomes 800 x 600.
// With a left panel, x = 64 + (1216 - 820) / 2 = 262.
const PlanCase kPlanCases[] = {
    // desktop layout, one monitor
    {"1280 x 800 at scale 1: 820 x 640, centred", {monitor({0, 0, 1280, 800}, 1.0f)}, kAt, {}, false,
     0, {230, 80, 820, 640}, 640, 480, 1.0f},
    {"2560 x 1600 at scale 2 (Xft.dpi 192): twice the size, centred", {monitor({0, 0, 2560, 1600}, 2.0f)}, kAt, {},
     false, 0, {460, 160, 1640, 1280}, 1280, 960, 2.0f},
    {"1366 x 768 at 1.25: 800 high cut to the screen", {monitor({0, 0, 1366, 768}, 1.25f)}, kAt, {}, false, 0,
     {170, 0, 1025, 768}, 800, 600, 1.25f},
    {"1366 x 768 at 1.25 with a 40 px panel below: the work area",
     {monitor({0, 0, 1366, 768}, 1.25f, {0, 0, 1366, 728})}, kAt, {}, false, 0, {170, 0, 1025, 728}, 800, 600,
     1.25f},
    {"a panel on the left moves the centre", {monitor({0, 0, 1280, 800}, 1.0f, {64, 0, 1216, 800})}, kAt, {},
     false, 0, {262, 80, 820, 640}, 640, 480, 1.0f},
    {"the frame's title bar and borders fit in the work area too",
     {monitor({0, 0, 1366, 768}, 1.25f, {0, 0, 1366, 728})}, kAt, {2, 30, 2, 2}, false, 0, {170, 30, 1025, 696},
     800, 600, 1.25f},
    {"800 x 600 at scale 1: the window and its minimum fit", {monitor({0, 0, 800, 600}, 1.0f)}, kAt, {}, false, 0,
     {0, 0, 800, 600}, 640, 480, 1.0f},
    {"a minimum larger than the screen is cut to it", {monitor({0, 0, 1024, 600}, 1.5f)}, kAt, {}, false, 0,
     {0, 0, 1024, 600}, 960, 600, 1.5f},
    {"a scale below 1 counts as 1", {monitor({0, 0, 1280, 800}, 0.75f)}, kAt, {}, false, 0, {230, 80, 820, 640},
     640, 480, 1.0f},
    {"a scale that is not a number counts as 1", {monitor({0, 0, 1280, 800}, kNaN)}, kAt, {}, false, 0,
     {230, 80, 820, 640}, 640, 480, 1.0f},
    {"a mistyped Xft.dpi (scale 10) is taken as 4", {monitor({0, 0, 3840, 2160}, 10.0f)}, kAt, {}, false, 0,
     {280, 0, 3280, 2160}, 2560, 1920, 4.0f},
    {"a work area outside the monitor is not believed", {monitor({0, 0, 1280, 800}, 1.0f, {5000, 0, 100, 100})},
     kAt, {}, false, 0, {230, 80, 820, 640}, 640, 480, 1.0f},

    // desktop layout, two monitors
    {"opened on the second monitor: centred there, at its scale",
     {monitor({0, 0, 1920, 1080}, 1.0f), monitor({1920, 0, 2560, 1440}, 1.5f)}, {2000, 100, 820, 640}, {}, false,
     1, {2585, 240, 1230, 960}, 960, 720, 1.5f},
    {"opened on the first monitor of two: not the second's scale",
     {monitor({0, 0, 1920, 1080}, 1.0f), monitor({1920, 0, 2560, 1440}, 1.5f)}, {200, 100, 820, 640}, {}, false,
     0, {550, 220, 820, 640}, 640, 480, 1.0f},
    {"a monitor left of the first one (negative x)",
     {monitor({0, 0, 1920, 1080}, 1.0f), monitor({-1280, 0, 1280, 1024}, 1.0f)}, {-1000, 50, 820, 640}, {}, false,
     1, {-1050, 192, 820, 640}, 640, 480, 1.0f},
    {"across two monitors: the one holding more of it",
     {monitor({0, 0, 1920, 1080}, 1.0f), monitor({1920, 0, 1920, 1080}, 1.0f)}, {1800, 100, 820, 640}, {}, false,
     1, {2470, 220, 820, 640}, 640, 480, 1.0f},
    {"on no monitor: the nearest one",
     {monitor({0, 0, 1920, 1080}, 1.0f), monitor({1920, 0, 1920, 1080}, 2.0f)}, {5000, 2000, 820, 640}, {}, false,
     1, {2060, 0, 1640, 1080}, 1280, 960, 2.0f},
    {"no monitor at all: where it was opened, at scale 1", {}, kAt, {}, false, -1, {100, 100, 820, 640}, 640, 480,
     1.0f},

    // couch layout: the whole monitor, undecorated, scale from its size
    {"couch on 1280 x 800: scale 1.25", {monitor({0, 0, 1280, 800}, 1.0f)}, kAt, {}, true, 0, {0, 0, 1280, 800},
     0, 0, 1.25f},
    {"couch on 3840 x 2160: scale stops at 2.5", {monitor({0, 0, 3840, 2160}, 1.0f)}, kAt, {}, true, 0,
     {0, 0, 3840, 2160}, 0, 0, 2.5f},
    {"couch on 640 x 400: scale at least 1", {monitor({0, 0, 640, 400}, 1.0f)}, kAt, {}, true, 0, {0, 0, 640, 400},
     0, 0, 1.0f},
    {"couch where the desktop's scale is larger", {monitor({0, 0, 1280, 800}, 2.0f)}, kAt, {}, true, 0,
     {0, 0, 1280, 800}, 0, 0, 2.0f},
    {"couch on the second monitor covers that one, panels and all",
     {monitor({0, 0, 1920, 1080}, 1.0f), monitor({1920, 0, 1280, 800}, 1.0f, {1920, 0, 1280, 760})},
     {2000, 0, 820, 640}, {}, true, 1, {1920, 0, 1280, 800}, 0, 0, 1.25f},
};

// Runs every case through planWindow and compares each field of the plan, with the rectangle
// compared as text.
TEST(WindowLayout, PlansTheWindowOnTheMonitorItOpensOn) {
  for (const PlanCase& c : kPlanCases) {
    SCOPED_TRACE(c.name);
    const WindowPlan plan = planWindow(c.monitors, c.created, c.frame, c.couch);
    EXPECT_EQ(plan.monitor, c.monitor);
    EXPECT_EQ(text(plan.window), text(c.window));
    EXPECT_EQ(plan.minWidth, c.minWidth);
    EXPECT_EQ(plan.minHeight, c.minHeight);
    EXPECT_FLOAT_EQ(plan.uiScale, c.uiScale);
    // Index and area checks need a monitor, so the case with no monitors (expected -1) stops here.
    if (c.monitor >= 0) {
      const MonitorInfo& m = c.monitors[static_cast<size_t>(c.monitor)];
      EXPECT_EQ(plan.monitorWidth, m.area.width);
      EXPECT_EQ(plan.monitorHeight, m.area.height);
      // Whatever the case, the window with its frame lies inside the work area.
      const ScreenRect area = c.couch ? m.area : usableArea(m);
      // The frame extents lie outside the client rectangle, so they are subtracted on the left and
      // top and added on the right and bottom. In the title-bar case, y 30 minus top 30 gives 0,
      // and 30 + 696 + 2 gives 728.
      EXPECT_GE(plan.window.x - c.frame.left, area.x);
      EXPECT_GE(plan.window.y - c.frame.top, area.y);
      EXPECT_LE(plan.window.x + plan.window.width + c.frame.right, area.x + area.width);
      EXPECT_LE(plan.window.y + plan.window.height + c.frame.bottom, area.y + area.height);
    }
  }
}

// ---------------------------------------------------------------------------
// While open: the content scale changes
// ---------------------------------------------------------------------------
struct RescaleCase {
  const char* name;
  std::vector<MonitorInfo> monitors;
  ScreenRect window;
  bool couch;
  float oldScale, newScale;
  ScreenRect expected;
  int minWidth, minHeight;
  float uiScale;
};

// The window keeps its top-left corner and is multiplied by new/old scale, so 1000 x 700 going
// from 1 to 1.5 becomes 1500 x 1050. When it grows past the work area, it is cut and moved. For
// example, 820 x 640 at 2900,300 becomes 1640 x 1280, and the height is cut to 1080. It would then
// end at 4540, past 3840, so it moves to x = 3840 - 1640 = 2200 and y = 0. In couch layout, the
// larger of the reported scale and the one taken from the monitor's size wins.
const RescaleCase kRescaleCases[] = {
    {"1x to 2x on a large screen: twice the size, same place", {monitor({0, 0, 3840, 2160}, 2.0f)},
     {100, 100, 820, 640}, false, 1.0f, 2.0f, {100, 100, 1640, 1280}, 1280, 960, 2.0f},
    {"2x to 1x: half the size", {monitor({0, 0, 3840, 2160}, 1.0f)}, {100, 100, 1640, 1280}, false, 2.0f, 1.0f,
     {100, 100, 820, 640}, 640, 480, 1.0f},
    {"a window the player resized keeps its size in UI units", {monitor({0, 0, 3840, 2160}, 1.5f)},
     {0, 0, 1000, 700}, false, 1.0f, 1.5f, {0, 0, 1500, 1050}, 960, 720, 1.5f},
    {"growing past the work area: cut to it and moved in",
     {monitor({0, 0, 1920, 1080}, 1.0f), monitor({1920, 0, 1920, 1080}, 2.0f)}, {2900, 300, 820, 640}, false, 1.0f,
     2.0f, {2200, 0, 1640, 1080}, 1280, 960, 2.0f},
    {"a scale that is not a number keeps scale 1", {monitor({0, 0, 1920, 1080}, 1.0f)}, {10, 10, 820, 640}, false,
     1.0f, kNaN, {10, 10, 820, 640}, 640, 480, 1.0f},
    {"couch: covers the monitor, the larger scale wins", {monitor({0, 0, 1280, 800}, 1.0f)}, {0, 0, 1280, 800},
     true, 1.25f, 2.0f, {0, 0, 1280, 800}, 0, 0, 2.0f},
    {"couch back to 1x: the monitor's own scale", {monitor({0, 0, 1280, 800}, 2.0f)}, {0, 0, 1280, 800}, true, 2.0f,
     1.0f, {0, 0, 1280, 800}, 0, 0, 1.25f},
};

TEST(WindowLayout, FollowsANewContentScale) {
  for (const RescaleCase& c : kRescaleCases) {
    SCOPED_TRACE(c.name);
    // Empty frame extents are passed, so these cases keep the bare client rectangle within the
    // work area.
    const WindowPlan plan = planRescale(c.monitors, c.window, {}, c.couch, c.oldScale, c.newScale);
    EXPECT_EQ(text(plan.window), text(c.expected));
    EXPECT_EQ(plan.minWidth, c.minWidth);
    EXPECT_EQ(plan.minHeight, c.minHeight);
    // Only the window, the minimum size and the UI scale are checked here. The monitor fields of
    // the plan are left to the start-up test.
    EXPECT_FLOAT_EQ(plan.uiScale, c.uiScale);
  }
}

}  // namespace
