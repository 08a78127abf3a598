// Browse in the real launcher under a private Xvfb, from the start-up status
// "Game files not found" to a chosen game executable saved in launcher.ini:
// - on a desktop with kdialog, the dialog stays open while the player clicks
//   about in the launcher, which goes on drawing (a fake kdialog that answers
//   only when the test lets it);
// - in Game Mode, and on a desktop without kdialog or zenity, the launcher's
//   own browser opens and is worked with the keys alone.
// Widgets are clicked where the in-process harness, at the same size and
// scale, finds them. Screenshots of every step land in <build>/screenshots,
// named browse_<layout>_<n>_<step>.png, for a person to look at.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "launcher_process.h"
#include "pages/pages.h"
#include "ui_harness.h"
#include "widgets/ui.h"
#include "launcher_screen.h"
#include "support/programs.h"
#include "support/temp_folder.h"
#include "support/scoped_variable.h"

// After our headers: Xlib's macros (Status, None...) would clash with their names.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace launcher;

namespace {

using testing_support::writeFile;
using testing_support::readFile;
using testing_support::waitFor;
using x11::tapKey;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kAdvancedTab = 6;
constexpr int kDisplayTab = 0;

using testing_support::ScopedVariable;



ImVec2 centre(const ui_hooks::Item* item) { return ImVec2((item->min.x + item->max.x) / 2, (item->min.y + item->max.y) / 2); }

class BrowseEndToEnd : public e2e::LauncherScreenTest {
 protected:
  void SetUp() override {
    LauncherScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The disc lies where the automatic search never looks: the launcher
    // starts with "Game files not found".
    elf_ = root_ / "home" / "Games" / "Hearthmoor" / "SLES_246.80";
    writeFile(elf_, std::string("\x7f" "ELF stand-in", 13));
    writeFile(elf_.parent_path() / "readme.txt", "the disc's notes");
    fs::create_directories(root_ / "tools");
  }

  void clickAt(Window window, ImVec2 at) {
    x11::click(display_, window, static_cast<int>(at.x), static_cast<int>(at.y));  // drawn before the pointer leaves
    x11::movePointer(display_, window, 4, 4);  // resting where it highlights nothing
  }

  void shoot(Window window, const std::string& name) {
    ASSERT_TRUE(x11::waitUntilStill(display_, window, 0.8, 30));
    x11::Picture shot;
    ASSERT_TRUE(x11::grab(display_, window, shot));
    EXPECT_TRUE(x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/" + name + ".png"));
  }

  // Where the tabs and Browse are, from the harness at the window's size and scale.
  struct Places {
    ImVec2 advancedTab, displayTab, browse;
  };
  Places findPlaces(float scale, ImVec2 size) {
    UiHarness harness(scale, size);
    harness.frames(3);
    Places places;
    places.advancedTab = centre(harness.find(ui::kSettingsTabs[kAdvancedTab].label));
    places.displayTab = centre(harness.find(ui::kSettingsTabs[kDisplayTab].label));
    harness.state.forcedTab = kAdvancedTab;
    harness.frames(3);
    const ui_hooks::Item* browse = harness.find("Browse...");
    if (browse) places.browse = centre(browse);
    return places;
  }

  std::string savedElf() {
    const std::string ini = readFile(folder_ / "launcher.ini");
    const size_t at = ini.find("\nelf = ");
    if (at == std::string::npos) return "(no elf line)";
    const size_t start = at + 7;
    return ini.substr(start, ini.find('\n', start) - start);
  }

  // Our own browser, from Browse to the disc, with the keys alone. It opens in
  // the launcher folder; Backspace goes up and rests on that folder, Up moves
  // to "home", Enter opens, and the cursor comes to rest on the one file that
  // may be chosen. On the way, a folder that vanished after it was listed.
  void browseWithKeys(const std::string& uiOverride, const std::string& layout, float scale, ImVec2 size) {
    const Places places = findPlaces(scale, size);
    ScopedVariable home("HOME", (root_ / "home").string());
    ScopedVariable path("PATH", (root_ / "tools").string());  // neither kdialog nor zenity
    LauncherProcess launcher(folder_ / "QuillonLauncher", displayName(), uiOverride);
    ASSERT_TRUE(launcher.started());
    const Window window = waitForHomeScreen(launcher);
    ASSERT_NE(window, 0u) << "the launcher window never appeared";
    const std::string prefix = "browse_" + layout + "_";
    shoot(window, prefix + "1_not_found");
    clickAt(window, places.advancedTab);
    shoot(window, prefix + "2_advanced");
    clickAt(window, places.browse);
    shoot(window, prefix + "3_browser");

    // A folder that goes away once listed: opening it says why, in place.
    fs::create_directories(root_ / "gone");
    tapKey(display_, XK_BackSpace);
    shoot(window, prefix + "4_up_one_folder");
    fs::remove_all(root_ / "gone");
    tapKey(display_, XK_Up);      // home
    tapKey(display_, XK_Up);      // gone
    tapKey(display_, XK_Return);
    shoot(window, prefix + "5_cannot_open");
    tapKey(display_, XK_Down);    // home
    tapKey(display_, XK_Return);  // home
    tapKey(display_, XK_Return);  // Games
    tapKey(display_, XK_Return);  // Hearthmoor
    shoot(window, prefix + "6_disc_folder");
    tapKey(display_, XK_Return);  // SLES_246.80
    shoot(window, prefix + "7_chosen");
    closeLauncher(launcher, window);
    EXPECT_EQ(savedElf(), elf_.string());
  }

  fs::path elf_;
};

// The desktop's dialog is open and the player has not chosen yet: the launcher
// window still takes clicks and draws them. Then the dialog answers and the
// choice is kept.
TEST_F(BrowseEndToEnd, TheWindowKeepsDrawingWhileTheDesktopDialogIsOpen) {
  const fs::path state = root_ / "dialog";
  fs::create_directories(state);
  writeFile(root_ / "tools" / "kdialog",
            "#!/bin/sh\n"
            ": > '" + (state / "started").string() + "'\n"
            "n=0\n"
            "while [ ! -f '" + (state / "go").string() + "' ] && [ $n -lt 1200 ]; do /bin/sleep 0.05; n=$((n+1)); done\n"
            "printf '%s\\n' '" + elf_.string() + "'\n");
  ::chmod((root_ / "tools" / "kdialog").c_str(), 0755);

  const Places places = findPlaces(1.0f, ImVec2(820, 640));
  ScopedVariable path("PATH", (root_ / "tools").string() + ":/usr/bin:/bin");
  LauncherProcess launcher(folder_ / "QuillonLauncher", displayName(), "");
  ASSERT_TRUE(launcher.started());
  const Window window = waitForHomeScreen(launcher);
  ASSERT_NE(window, 0u) << "the launcher window never appeared";
  clickAt(window, places.advancedTab);
  ASSERT_TRUE(x11::waitUntilStill(display_, window, 0.8, 30));
  clickAt(window, places.browse);
  ASSERT_TRUE(waitFor([&] { return fs::exists(state / "started"); }, 30)) << "Browse started no dialog";
  shoot(window, "browse_desktop_dialog_1_open");

  // A click on the Display tab while the dialog waits for the player.
  const unsigned long long before = x11::pictureDigest(display_, window);
  clickAt(window, places.displayTab);
  EXPECT_TRUE(waitFor([&] { return x11::pictureDigest(display_, window) != before; }, 10))
      << "the launcher drew nothing while the dialog was open";
  shoot(window, "browse_desktop_dialog_2_clicked_meanwhile");

  // The dialog answers; the launcher takes it on the Display tab, and the
  // not-found status gives way to the ready line.
  const unsigned long long waiting = x11::pictureDigest(display_, window);
  writeFile(state / "go", "");
  EXPECT_TRUE(waitFor([&] { return x11::pictureDigest(display_, window) != waiting; }, 10))
      << "the answer changed nothing on screen";
  shoot(window, "browse_desktop_dialog_3_answered");
  closeLauncher(launcher, window);
  EXPECT_EQ(savedElf(), elf_.string());
}

// On a desktop without kdialog or zenity, and in Game Mode, which fills the
// 1280 x 800 screen (the UI scale is 800 / 640 = 1.25).
struct Layout {
  const char* name;
  const char* uiOverride;  // QUILLON_LAUNCHER_UI
  float scale;
  ImVec2 size;
};
const Layout kLayouts[] = {{"desktop", "", 1.0f, ImVec2(820, 640)}, {"gamemode", "gamescope", 1.25f, ImVec2(1280, 800)}};

class BrowseWithKeys : public BrowseEndToEnd, public ::testing::WithParamInterface<Layout> {};

TEST_P(BrowseWithKeys, UsesOurBrowser) {
  const Layout& layout = GetParam();
  browseWithKeys(layout.uiOverride, layout.name, layout.scale, layout.size);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BrowseWithKeys, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
