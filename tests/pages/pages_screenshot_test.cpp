// Screenshots of every settings page in the real launcher under a private
// Xvfb, in the desktop layout and in Game Mode, for a person to look at:
// written to <build>/screenshots/pages_<layout>_<n>_<page>.png, with a second
// picture scrolled to the bottom when a page is taller than its region. The
// tabs are clicked where the in-process harness, at the same scale and window
// size, finds them. The checks only make sure each click showed a new page.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pages/pages.h"
#include "support/temp_folder.h"
#include "ui_harness.h"
#include "widgets/ui.h"
#include "launcher_screen.h"

using namespace launcher;

extern char** environ;

namespace {
using testing_support::writeFile;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kPageNames[ui::kTabCount] = {"display", "graphics", "audio_input", "mods",
                                               "coop",    "lan",      "advanced"};

// A launcher folder as a player has it: the game built from an extracted disc,
// the build script, and a few mods (one switched off, one with code and a
// folder name that looks like printf directives, one put aside).
void prepareLauncherFolder(const fs::path& folder) {
  writeFile(folder / "extracted" / "SLES_246.80", std::string("\x7f" "ELF stand-in", 13));
  writeFile(folder / "build_game.sh", "#!/bin/sh\nexit 0\n");
  writeFile(folder / "ps2EntryRunner", "stand-in");
  // The game is newer than the script: "Rebuild the game", not "(updated)".
  fs::last_write_time(folder / "build_game.sh", fs::last_write_time(folder / "ps2EntryRunner") - std::chrono::hours(1));

  const fs::path mods = folder / "mods";
  writeFile(mods / "Brighter Lanterns" / "mod.ini",
            "name = Brighter Lanterns\nversion = 1.2\nauthor = Quillon demo\n"
            "description = Warmer, brighter lantern light in the town at night.\npriority = 10\n");
  writeFile(mods / "Brighter Lanterns" / "files" / "DATA" / "LANTERN.BIN", "x");
  writeFile(mods / "Brighter Lanterns" / "textures" / "lantern_glow.png", "x");
  writeFile(mods / "Brighter Lanterns" / "textures" / "lantern_halo.png", "x");
  writeFile(mods / "Swift Travel" / "mod.ini", "name = Swift Travel\nversion = 0.9\nenabled = false\n");
  writeFile(mods / "Swift Travel" / "files" / "DATA" / "WAYPOINT.BIN", "x");
  writeFile(mods / "%s%n Debug Menu" / "mod.ini", "name = %n%n Debug Menu %s\npriority = -1\n");
  writeFile(mods / "%s%n Debug Menu" / "mod.dll", "code");
  writeFile(mods / "_Put aside" / "mod.ini", "name = Put aside\n");
}

// The layouts the pages are shot in. Game Mode fills the 1280 x 800 screen:
// the UI scale is 800 / 640 = 1.25.
struct Layout {
  const char* name;
  const char* uiOverride;  // QUILLON_LAUNCHER_UI
  float uiScale;
};
const Layout kLayouts[] = {{"desktop", "", 1.0f}, {"gamemode", "gamescope", 1.25f}};

class PageScreenshots : public e2e::LauncherScreenTest, public ::testing::WithParamInterface<Layout> {
 protected:
  void SetUp() override {
    LauncherScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    prepareLauncherFolder(folder_);
  }

  // Starts the launcher, clicks every tab and saves what it shows.
  void shootEveryPage(const std::string& uiOverride, const std::string& layout, float uiScale) {
    LauncherProcess launcher(folder_ / "QuillonLauncher", displayName(), uiOverride);
    ASSERT_TRUE(launcher.started());
    x11::Picture shot;
    const Window window = waitForHomeScreen(launcher, &shot);
    ASSERT_NE(window, 0u) << "the launcher window never appeared";

    // Where the tabs are, from the harness at the window's size and scale.
    UiHarness harness(uiScale, ImVec2(static_cast<float>(shot.width), static_cast<float>(shot.height)));
    harness.frames(3);  // the tab bar lays its tabs out over the first frames
    std::vector<x11::Picture> pages;
    for (int tab = 0; tab < ui::kTabCount; ++tab) {
      SCOPED_TRACE(kPageNames[tab]);
      const ui_hooks::Item* item = harness.find(ui::kSettingsTabs[tab].label);
      ASSERT_NE(item, nullptr);
      const int cornerX = 4, cornerY = shot.height - 4;
      // The click is drawn before the pointer leaves (see x11::click): a
      // pointer gone before the frame that takes the press takes the click
      // with it. The first tab is open already: its click changes nothing.
      x11::click(display_, window, static_cast<int>((item->min.x + item->max.x) / 2),
                 static_cast<int>((item->min.y + item->max.y) / 2), tab == 0 ? 0 : 20);
      // The pointer rests in the window's corner, where it highlights nothing.
      x11::scroll(display_, window, cornerX, cornerY, 0);
      ASSERT_TRUE(x11::settledPicture(display_, window, shot));
      const std::string name = std::string(QLN_SHOT_DIR) + "/pages_" + layout + "_" + std::to_string(tab + 1) +
                               "_" + kPageNames[tab];
      EXPECT_TRUE(x11::writePng(shot, name + ".png"));
      for (const x11::Picture& other : pages) EXPECT_TRUE(other.rgb != shot.rgb) << "the tab click showed no new page";
      pages.push_back(shot);

      // A page taller than its region: the rest of it, scrolled to the bottom.
      x11::scroll(display_, window, shot.width / 2, shot.height / 2, 20);
      x11::scroll(display_, window, cornerX, cornerY, 0);
      x11::Picture scrolled;
      ASSERT_TRUE(x11::settledPicture(display_, window, scrolled));
      if (scrolled.rgb != shot.rgb) {
        EXPECT_TRUE(x11::writePng(scrolled, name + "_scrolled.png"));
      }
      x11::scroll(display_, window, shot.width / 2, shot.height / 2, -20);

      // The Mods page once more with "Load mods" off: the list greyed out.
      if (tab == 3) {
        harness.state.forcedTab = tab;
        harness.frames(3);
        const ui_hooks::Item* loadMods = harness.find("Load mods");
        ASSERT_NE(loadMods, nullptr);
        const int x = static_cast<int>((loadMods->min.x + loadMods->max.x) / 2);
        const int y = static_cast<int>((loadMods->min.y + loadMods->max.y) / 2);
        x11::click(display_, window, x, y);  // drawn before the pointer leaves the box
        x11::scroll(display_, window, cornerX, cornerY, 0);
        ASSERT_TRUE(x11::settledPicture(display_, window, scrolled));
        EXPECT_TRUE(x11::writePng(scrolled, name + "_load_mods_off.png"));
        x11::click(display_, window, x, y);
      }
    }
    x11::sendCloseRequest(display_, window);
    EXPECT_TRUE(launcher.waitForExit(30)) << "the close request did not end the launcher";
  }
};

TEST_P(PageScreenshots, EveryPage) {
  const Layout& layout = GetParam();
  shootEveryPage(layout.uiOverride, layout.name, layout.uiScale);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PageScreenshots, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
