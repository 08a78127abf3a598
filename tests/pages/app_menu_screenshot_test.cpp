// Screenshots of the Advanced page's applications-menu section in the real
// launcher under a private Xvfb, for a person to look at: in the desktop
// layout before adding, after "Add to applications menu" (the entry written
// into the run's XDG_DATA_HOME) and after "Remove from applications menu"; with
// a data folder that cannot be made (the status message); and in Game Mode,
// where the section is absent. Written to <build>/screenshots/app_menu_*.png.
// The button is clicked where the in-process harness, scrolled the same way,
// finds it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "imgui.h"
#include "launcher_process.h"
#include "page_logic/app_menu_options.h"
#include "pages/pages.h"
#include "process/desktop.h"
#include "support/programs.h"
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

class ScopedDataHome {
 public:
  explicit ScopedDataHome(const fs::path& folder) {
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old, had_ = true;
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  ~ScopedDataHome() {
    if (had_) ::setenv("XDG_DATA_HOME", old_.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
  }

 private:
  std::string old_;
  bool had_ = false;
};

class AppMenuScreenshots : public e2e::LauncherScreenTest {
 protected:
  // The launcher folder as a player has it, the program and its libraries,
  // under a name that needs the Exec line's quoting.
  AppMenuScreenshots() : LauncherScreenTest(1280, 800, "Quillon's \"games\" $HOME \\ (beta)") {}

  // Starts the launcher with that data folder, opens the Advanced page
  // scrolled to the bottom, and returns the window (0 on failure).
  Window openAdvancedPage(LauncherProcess& launcher) {
    const Window window = waitForHomeScreen(launcher, &shot_);
    if (window == 0) return 0;
    // The harness looks at the test's own data folder: an empty one (set only
    // now, so the launcher started before has the data folder it was given).
    data_ = std::make_unique<ScopedDataHome>(dir_ / "harness data");
    harness_ = std::make_unique<UiHarness>(scale_, ImVec2(static_cast<float>(shot_.width),
                                                          static_cast<float>(shot_.height)));
    harness_->state.gameMode = gameMode_;
    harness_->frames(3);
    const ui_hooks::Item* tab = harness_->find(ui::kSettingsTabs[kAdvanced].label);
    if (tab == nullptr) return 0;
    x11::click(display_, window, static_cast<int>((tab->min.x + tab->max.x) / 2),
               static_cast<int>((tab->min.y + tab->max.y) / 2));
    x11::waitUntilStill(display_, window, 0.8, 30);
    // Both scrolled to the bottom: the real window by the wheel, the harness alike.
    x11::scroll(display_, window, shot_.width / 2, shot_.height / 2, 20);
    harness_->state.forcedTab = kAdvanced;
    harness_->frames(3);
    ImGui::GetIO().AddMousePosEvent(shot_.width / 2.0f, shot_.height / 2.0f);
    ImGui::GetIO().AddMouseWheelEvent(0, -20);
    harness_->frames(4);
    rest(window);
    return window;
  }

  // The pointer to the corner, where it highlights nothing, and a settled picture.
  void rest(Window window) {
    x11::waitUntilStill(display_, window, 0.8, 30);
    x11::scroll(display_, window, 4, shot_.height - 4, 0);
    x11::settledPicture(display_, window, shot_);
  }

  bool clickButton(Window window, const char* label) {
    const ui_hooks::Item* item = harness_->find(label);
    if (item == nullptr) return false;
    // The click is drawn before the pointer leaves the button (see x11::click).
    x11::click(display_, window, static_cast<int>((item->min.x + item->max.x) / 2),
               static_cast<int>((item->min.y + item->max.y) / 2));
    rest(window);
    return true;
  }

  void save(const std::string& name) {
    EXPECT_TRUE(x11::writePng(shot_, std::string(QLN_SHOT_DIR) + "/app_menu_" + name + ".png"));
  }

  const testing_support::TempFolder& dir_ = root_;
  std::unique_ptr<ScopedDataHome> data_;
  const fs::path program_ = folder_ / "QuillonLauncher";
  std::unique_ptr<UiHarness> harness_;
  x11::Picture shot_;
  float scale_ = 1.0f;
  bool gameMode_ = false;
};

TEST_F(AppMenuScreenshots, DesktopAddThenRemove) {
  const fs::path data = dir_ / "data";
  const fs::path entry = data / "applications" / "quillon-launcher.desktop";
  LauncherProcess launcher(program_, displayName(), "",
                           {"XDG_DATA_HOME=" + data.string()});
  ASSERT_TRUE(launcher.started());
  const Window window = openAdvancedPage(launcher);
  ASSERT_NE(window, 0u);
  save("desktop_1_before");

  ASSERT_TRUE(clickButton(window, "Add to applications menu"));
  save("desktop_2_added");
  const std::string text = readFile(entry);
  EXPECT_NE(text.find("Exec=" + desktopExecArgument(program_.string()) + "\n"), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(data / "icons/hicolor/256x256/apps/quillon-launcher.png"));
  if (commandExists("desktop-file-validate")) {
    testing_support::RunOptions merged;
    merged.mergeStreams = true;
    const auto run = testing_support::runProgram({"desktop-file-validate", entry.string()}, merged);
    EXPECT_EQ(run.exitCode, 0) << run.out;
  }

  harness_->frames(2);  // the harness's own button moves on to Remove only in its own data folder
  ASSERT_TRUE(clickButton(window, "Add to applications menu")) << "the button keeps its place";
  save("desktop_3_removed");
  EXPECT_FALSE(fs::exists(entry));

  x11::sendCloseRequest(display_, window);
  EXPECT_TRUE(launcher.waitForExit(30));
}

TEST_F(AppMenuScreenshots, DesktopFolderThatCannotBeMade) {
  ASSERT_TRUE(writeFile(dir_ / "file", "a file, not a folder"));
  LauncherProcess launcher(program_, displayName(), "",
                           {"XDG_DATA_HOME=" + (dir_ / "file" / "data").string()});
  ASSERT_TRUE(launcher.started());
  const Window window = openAdvancedPage(launcher);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(clickButton(window, "Add to applications menu"));
  save("desktop_4_error");
  x11::sendCloseRequest(display_, window);
  EXPECT_TRUE(launcher.waitForExit(30));
}

// Game Mode fills the 1280 x 800 screen at UI scale 1.25; the section is absent.
TEST_F(AppMenuScreenshots, GameModeHasNone) {
  scale_ = 1.25f;
  gameMode_ = true;
  const fs::path data = dir_ / "data";
  LauncherProcess launcher(program_, displayName(), "gamescope",
                           {"XDG_DATA_HOME=" + data.string()});
  ASSERT_TRUE(launcher.started());
  const Window window = openAdvancedPage(launcher);
  ASSERT_NE(window, 0u);
  save("gamemode_advanced_bottom");
  EXPECT_EQ(harness_->find("Add to applications menu"), nullptr);
  EXPECT_FALSE(fs::exists(data));
  x11::sendCloseRequest(display_, window);
  EXPECT_TRUE(launcher.waitForExit(30));
}

}  // namespace
