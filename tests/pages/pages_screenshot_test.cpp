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

#include "launcher_process.h"
#include "pages/pages.h"
#include "ui_harness.h"
#include "widgets/ui.h"
#include "x11_util.h"
#include "support/temp_folder.h"

using namespace launcher;

extern char** environ;

namespace {
using testing_support::writeFile;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* kTitle = "Quillon Launcher";
const char* const kPageNames[ui::kTabCount] = {"display", "graphics", "audio_input", "mods",
                                               "coop",    "lan",      "advanced"};

// A launcher folder as a player has it: the game built from an extracted disc,
// the build script, and a few mods (one switched off, one with code and a
// folder name that looks like printf directives, one put aside).
void prepareLauncherFolder(const fs::path& folder) {
  fs::copy_file(QLN_LAUNCHER_PATH, folder / "QuillonLauncher");
  // The shared libraries the launcher finds beside it, when the build has any.
  const fs::path lib = fs::path(QLN_LAUNCHER_PATH).parent_path() / "lib";
  if (fs::is_directory(lib)) fs::copy(lib, folder / "lib", fs::copy_options::recursive);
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

// Waits until the window shows something else than `before`: on a loaded
// machine a tab click can take longer to be drawn than settledPicture's pause
// between two grabs. False when it never changes.
bool changedPicture(Display* display, Window window, const x11::Picture& before) {
  x11::Picture shot;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!x11::grab(display, window, shot)) return false;
  } while (shot.rgb == before.rgb && Clock::now() < deadline);
  return shot.rgb != before.rgb;
}

class PageScreenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("DISPLAY");  // a private server of a known size
    server_ = std::make_unique<x11::TestDisplay>(1280, 800);
    if (!server_->ok()) GTEST_SKIP() << "no X server: " << server_->error();
    display_ = XOpenDisplay(server_->name().c_str());
    ASSERT_NE(display_, nullptr);
    char pattern[] = "/tmp/qln-pages-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    prepareLauncherFolder(folder_);
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }

  // Starts the launcher, clicks every tab and saves what it shows.
  void shootEveryPage(const std::string& uiOverride, const std::string& layout, float uiScale) {
    LauncherProcess launcher(folder_ / "QuillonLauncher", server_->name(), uiOverride);
    ASSERT_TRUE(launcher.started());
    Window window = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!(window = x11::findWindow(display_, kTitle, true)) && Clock::now() < deadline && launcher.running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(window, 0u) << "the launcher window never appeared";
    x11::Picture shot;
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ASSERT_TRUE(x11::grab(display_, window, shot));
    } while (shot.count(84, 199, 92, 3) < 500 && Clock::now() < deadline);

    // Where the tabs are, from the harness at the window's size and scale.
    UiHarness harness(uiScale, ImVec2(static_cast<float>(shot.width), static_cast<float>(shot.height)));
    harness.frames(3);  // the tab bar lays its tabs out over the first frames
    std::vector<x11::Picture> pages;
    for (int tab = 0; tab < ui::kTabCount; ++tab) {
      SCOPED_TRACE(kPageNames[tab]);
      const ui_hooks::Item* item = harness.find(ui::kSettingsTabs[tab].label);
      ASSERT_NE(item, nullptr);
      const int cornerX = 4, cornerY = shot.height - 4;
      const auto showsAnEarlierPage = [&pages](const x11::Picture& picture) {
        for (const x11::Picture& other : pages) {
          if (other.rgb == picture.rgb) return true;
        }
        return false;
      };
      // On a heavily loaded machine a tab click is now and then not taken (the
      // launcher's side of it is still being looked into): the click is made
      // again, at most twice, when the page stayed as it was.
      for (int attempt = 0; attempt < 3; ++attempt) {
        x11::click(display_, window, static_cast<int>((item->min.x + item->max.x) / 2),
                   static_cast<int>((item->min.y + item->max.y) / 2));
        // The pointer rests in the window's corner, where it highlights nothing,
        // once the click is drawn: on a loaded machine a pointer gone before the
        // next frame takes the click with it.
        ASSERT_TRUE(x11::waitUntilStill(display_, window, 0.8, 30));
        x11::scroll(display_, window, cornerX, cornerY, 0);
        if (!pages.empty()) changedPicture(display_, window, pages.back());
        ASSERT_TRUE(x11::settledPicture(display_, window, shot));
        if (!showsAnEarlierPage(shot)) break;
        if (attempt < 2) std::fprintf(stderr, "the click on %s showed no new page; clicking again\n", kPageNames[tab]);
      }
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
        x11::click(display_, window, x, y);
        // The release must reach a frame before the pointer leaves the box.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        x11::scroll(display_, window, cornerX, cornerY, 0);
        ASSERT_TRUE(x11::settledPicture(display_, window, scrolled));
        EXPECT_TRUE(x11::writePng(scrolled, name + "_load_mods_off.png"));
        x11::click(display_, window, x, y);
      }
    }
    x11::sendCloseRequest(display_, window);
    EXPECT_TRUE(launcher.waitForExit(30)) << "the close request did not end the launcher";
  }

  std::unique_ptr<x11::TestDisplay> server_;
  Display* display_ = nullptr;
  fs::path folder_;
};

TEST_F(PageScreenshots, Desktop) { shootEveryPage("", "desktop", 1.0f); }

// Game Mode fills the 1280 x 800 screen: the UI scale is 800 / 640 = 1.25.
TEST_F(PageScreenshots, GameMode) { shootEveryPage("gamescope", "gamemode", 1.25f); }

}  // namespace
