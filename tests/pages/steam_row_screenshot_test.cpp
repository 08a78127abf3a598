// Screenshots of the Advanced page's "Add to Steam" row in the real launcher
// under a private Xvfb, for a person to look at: the desktop layout before the
// click, after it (with the Steam list it wrote checked), and after a click
// that finds a list it cannot read; and the page in Game Mode, where the row
// is left out. Written to <build>/screenshots/steam_row_<state>.png.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "launcher_process.h"
#include "pages/pages.h"
#include "steam/shortcuts_vdf.h"
#include "support/temp_folder.h"
#include "ui_harness.h"
#include "widgets/ui.h"
#include "launcher_screen.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

constexpr int kAdvanced = 6;

class SteamRowShots : public e2e::LauncherScreenTest {
 protected:
  void SetUp() override {
    LauncherScreenTest::SetUp();
    ::setenv("HOME", home_.path().c_str(), 1);  // the launcher inherits it
  }

  // Starts the launcher and opens the Advanced page; the window, or 0.
  Window openAdvanced(LauncherProcess& launcher, float uiScale, x11::Picture& shot) {
    const Window window = waitForHomeScreen(launcher, &shot);
    if (window == 0) return 0;
    harness_ = std::make_unique<UiHarness>(uiScale, ImVec2(static_cast<float>(shot.width),
                                                           static_cast<float>(shot.height)));
    harness_->frames(3);
    const ui_hooks::Item* tab = harness_->find(ui::kSettingsTabs[kAdvanced].label);
    if (tab == nullptr) return 0;
    clickOn(window, *tab);
    harness_->state.forcedTab = kAdvanced;
    harness_->frames(3);
    return x11::settledPicture(display_, window, shot) ? window : 0;
  }

  // The page scrolled to its end, in the window by the wheel and in the
  // harness by the right stick, so the harness's places are the window's.
  void scrollToTheEnd(Window window, const x11::Picture& shot) {
    x11::scroll(display_, window, shot.width / 2, shot.height / 2, 20);
    x11::scroll(display_, window, 4, 4, 0);
    harness_->input.pad.available = true;
    harness_->input.pad.rightY = 1.0f;
    harness_->frames(400);
    harness_->input.pad = {};
    harness_->frames(2);
  }

  void clickOn(Window window, const ui_hooks::Item& item) {
    x11::click(display_, window, static_cast<int>((item.min.x + item.max.x) / 2),
               static_cast<int>((item.min.y + item.max.y) / 2));
    x11::waitUntilStill(display_, window, 0.8, 30);
    x11::scroll(display_, window, 4, 4, 0);  // the pointer rests where it highlights nothing
  }

  void save(const x11::Picture& shot, const std::string& state) {
    EXPECT_TRUE(x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/steam_row_" + state + ".png"));
  }

  TempFolder home_;
  std::unique_ptr<UiHarness> harness_;
};

TEST_F(SteamRowShots, DesktopBeforeAndAfter) {
  const fs::path user = home_ / ".local/share/Steam/userdata/4242/config";
  fs::create_directories(user);
  LauncherProcess launcher(folder_ / "QuillonLauncher", displayName(), "");
  ASSERT_TRUE(launcher.started());
  x11::Picture shot;
  const Window window = openAdvanced(launcher, 1.0f, shot);
  ASSERT_NE(window, 0u);
  scrollToTheEnd(window, shot);
  ASSERT_TRUE(x11::settledPicture(display_, window, shot));
  save(shot, "desktop_before");

  const ui_hooks::Item* button = harness_->find("Add to Steam");
  ASSERT_NE(button, nullptr);
  ASSERT_LT(button->max.y, shot.height) << "the row lies below the window";
  clickOn(window, *button);
  x11::Picture after;
  ASSERT_TRUE(x11::settledPicture(display_, window, after));
  save(after, "desktop_added");
  EXPECT_TRUE(after.rgb != shot.rgb) << "the click changed nothing on screen";
  std::string error;
  EXPECT_TRUE(parseVdf(readFile(user / "shortcuts.vdf"), error).has_value()) << error;
  // The pictures Steam will show, beside the screenshots for a person to look at.
  int pictures = 0;
  for (const auto& entry : fs::directory_iterator(user / "grid")) {
    const std::string name = entry.path().filename().string();
    const std::string kind = name.ends_with("p.png") ? "portrait" : name.ends_with("_icon.png") ? "icon" : "wide";
    fs::copy_file(entry.path(), std::string(QLN_SHOT_DIR) + "/steam_grid_" + kind + ".png",
                  fs::copy_options::overwrite_existing);
    ++pictures;
  }
  EXPECT_EQ(pictures, 3);

  // A list cut short: the row names it in amber, and the file stays as it was.
  const char bytes[] = "\x00shortcuts\x00\x00" "0\x00\x01" "AppName\x00" "Oth";
  const std::string cut(bytes, sizeof bytes - 1);
  ASSERT_TRUE(writeFile(user / "shortcuts.vdf", cut));
  clickOn(window, *button);
  ASSERT_TRUE(x11::settledPicture(display_, window, after));
  save(after, "desktop_refused");
  EXPECT_EQ(readFile(user / "shortcuts.vdf"), cut);

  x11::sendCloseRequest(display_, window);
  EXPECT_TRUE(launcher.waitForExit(30));
}

TEST_F(SteamRowShots, GameModeLeavesItOut) {
  LauncherProcess launcher(folder_ / "QuillonLauncher", displayName(), "gamescope");
  ASSERT_TRUE(launcher.started());
  x11::Picture shot;
  const Window window = openAdvanced(launcher, 1.25f, shot);
  ASSERT_NE(window, 0u);
  save(shot, "gamemode");
  harness_->state.gameMode = true;
  harness_->frames(2);
  EXPECT_EQ(harness_->find("Add to Steam"), nullptr);
  x11::sendCloseRequest(display_, window);
  EXPECT_TRUE(launcher.waitForExit(30));
}

}  // namespace
