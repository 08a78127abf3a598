// Screenshots of the on-screen keyboard in the real launcher under a private
// Xvfb, in Game Mode at scale 1 and 2, for the name and for a join code, for a
// person to look at: <build>/screenshots/keyboard_<layout>_<scale>.png. In Game
// Mode a click on a text field opens the keyboard as the pad's A does, so the
// X server needs no gamepad. The field is clicked where the in-process harness,
// at the same scale and window size, finds it.
#include <gtest/gtest.h>

#include <string>

#include "page_frame.h"
#include "pages/pages.h"
#include "support/temp_folder.h"
#include "widgets/ui.h"
#include "launcher_screen.h"

using namespace launcher;

namespace {

using testing_support::writeFile;

constexpr int kCoopTab = 4;

struct Case {
  const char* name;   // of the picture
  int width, height;  // the screen, which Game Mode fills
  float uiScale;      // what Game Mode makes of that screen
  const char* row;    // the field clicked
};

class KeyboardScreenshots : public e2e::LauncherScreenTest, public ::testing::WithParamInterface<Case> {
 protected:
  KeyboardScreenshots() : LauncherScreenTest(GetParam().width, GetParam().height) {}
};

ImVec2 centre(const ui_hooks::Item& item) {
  return ImVec2((item.min.x + item.max.x) / 2, (item.min.y + item.max.y) / 2);
}

TEST_P(KeyboardScreenshots, KeyboardOverTheCoopPage) {
  const Case& c = GetParam();
  writeFile(folder_ / "extracted" / "SLES_246.80", std::string("\x7f" "ELF stand-in", 13));
  writeFile(folder_ / "ps2EntryRunner", "stand-in");
  writeFile(folder_ / "launcher.ini", "net_mode = join\nnet_name = Brom\nnet_code = K7QZ-2M\n");
  LauncherProcess launcher(folder_ / "QuillonLauncher", displayName(), "gamescope");
  ASSERT_TRUE(launcher.started());
  x11::Picture shot;
  const Window window = waitForHomeScreen(launcher, &shot);
  ASSERT_NE(window, 0u) << "the launcher window never appeared";

  // Where the tab and the field are, from the harness at the window's size and scale.
  UiHarness harness(c.uiScale, ImVec2(static_cast<float>(shot.width), static_cast<float>(shot.height)));
  harness.state.couchMode = harness.state.gameMode = true;
  harness.state.settings.net_mode = kNetJoin;
  page_ui::PageFrame page(harness, nullptr);
  harness.frames(3);
  const ui_hooks::Item* tab = harness.find(ui::kSettingsTabs[kCoopTab].label);
  ASSERT_NE(tab, nullptr);
  x11::click(display_, window, static_cast<int>(centre(*tab).x), static_cast<int>(centre(*tab).y), 20);
  page.open(kCoopTab);
  page.frames(2);
  const ui_hooks::Item* field = page.combo(c.row);
  ASSERT_NE(field, nullptr);
  x11::Picture before;
  ASSERT_TRUE(x11::settledPicture(display_, window, before));

  x11::click(display_, window, static_cast<int>(centre(*field).x), static_cast<int>(centre(*field).y), 20);
  x11::scroll(display_, window, 4, shot.height - 4, 0);  // the pointer rests in a corner
  ASSERT_TRUE(x11::settledPicture(display_, window, shot));
  EXPECT_TRUE(x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/keyboard_" + c.name + ".png"));
  EXPECT_TRUE(shot.rgb != before.rgb) << "the click showed no keyboard";
  // The focused key in the accent green.
  EXPECT_GT(shot.count(84, 199, 92, 6), 200);
  x11::sendCloseRequest(display_, window);
  EXPECT_TRUE(launcher.waitForExit(30)) << "the close request did not end the launcher";
}

const Case kCases[] = {
    {"name_1x", 820, 640, 1.0f, "Your name"},
    {"name_2x", 1640, 1280, 2.0f, "Your name"},
    {"join_code_1x", 820, 640, 1.0f, "Host's code"},
    {"join_code_2x", 1640, 1280, 2.0f, "Host's code"},
};

INSTANTIATE_TEST_SUITE_P(Scales, KeyboardScreenshots, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
