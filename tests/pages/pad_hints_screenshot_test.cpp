// The button hints of each kind of pad, in the home screen's header and in a
// failed game start's message inside the window, in a real window under a
// private Xvfb, in the desktop layout and in Game Mode, for a person to look
// at: <build>/screenshots/pad_hints_<kind>_<layout>.png. The window is the
// probe's (pad_hints_probe.cpp), set up as the launcher's, with a pad of that
// kind connected. Each kind's own symbol colours must show, and no other's.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher_process.h"
#include "support/programs.h"
#include "x11_util.h"

namespace {

using testing_support::waitFor;

struct Colour {
  int r, g, b;
};
// The face symbols' colours as the hints draw them.
constexpr Colour kXboxA{110, 200, 90};
constexpr Colour kXboxB{235, 90, 80};
constexpr Colour kPlayStationCross{130, 175, 240};
constexpr Colour kPlayStationCircle{240, 110, 110};

struct Case {
  const char* kind;
  const char* uiOverride;  // QUILLON_LAUNCHER_UI
  const char* layout;      // of the picture's name
  bool xboxColours, playStationColours;
};

class PadHintShots : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ::unsetenv("DISPLAY");  // a private server of a known size
    server_ = std::make_unique<x11::TestDisplay>(1280, 800);
    if (!server_->ok()) GTEST_SKIP() << "no X server: " << server_->error();
    display_ = XOpenDisplay(server_->name().c_str());
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }
  std::unique_ptr<x11::TestDisplay> server_;
  Display* display_ = nullptr;
};

int pixels(const x11::Picture& shot, Colour c) { return shot.count(c.r, c.g, c.b, 12); }

TEST_P(PadHintShots, HeaderAndMessage) {
  const Case& c = GetParam();
  LauncherProcess probe(std::vector<std::string>{QLN_PROBE_PATH, c.kind}, server_->name(), c.uiOverride, {});
  ASSERT_TRUE(probe.started());
  Window window = 0;
  ASSERT_TRUE(waitFor([&] { return (window = x11::findWindow(display_, "Quillon Launcher", true)) != 0 ||
                                   !probe.running(); }, 60));
  ASSERT_NE(window, 0u) << "the window never appeared";
  ASSERT_TRUE(x11::waitUntilStill(display_, window, 0.8, 30));
  x11::Picture shot;
  ASSERT_TRUE(x11::settledPicture(display_, window, shot));
  EXPECT_TRUE(x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/pad_hints_" + c.kind + "_" + c.layout + ".png"));
  EXPECT_EQ(pixels(shot, kXboxA) > 10 && pixels(shot, kXboxB) > 10, c.xboxColours)
      << pixels(shot, kXboxA) << " " << pixels(shot, kXboxB);
  EXPECT_EQ(pixels(shot, kPlayStationCross) > 10 && pixels(shot, kPlayStationCircle) > 10, c.playStationColours)
      << pixels(shot, kPlayStationCross) << " " << pixels(shot, kPlayStationCircle);
  x11::sendCloseRequest(display_, window);
  EXPECT_TRUE(probe.waitForExit(30)) << "the close request did not end the program";
  EXPECT_TRUE(WIFEXITED(probe.status()) && WEXITSTATUS(probe.status()) == 0);
}

// Game Mode fills the 1280 x 800 screen at the UI scale 1.25.
const Case kCases[] = {
    {"xbox", "", "desktop", true, false},          {"xbox", "gamescope", "gamemode", true, false},
    {"playstation", "", "desktop", false, true},   {"playstation", "gamescope", "gamemode", false, true},
    {"nintendo", "", "desktop", false, false},     {"nintendo", "gamescope", "gamemode", false, false},
};

INSTANTIATE_TEST_SUITE_P(Kinds, PadHintShots, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.kind) + "_" + info.param.layout;
                         });

}  // namespace
