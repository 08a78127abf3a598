// Installing mods in the real launcher under a private Xvfb, in the desktop
// and the Game Mode layouts: an archive dropped on the window as a file
// manager drops it, a second one chosen with "Install mod..." in our own
// browser worked with the keys alone (as the gamepad works it), the row that
// says which mod wins the file both replace, and a dropped game executable,
// which still becomes the game. Screenshots of every step land in
// <build>/screenshots, named mods_<layout>_<n>_<step>.png, for a person to
// look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "launcher_process.h"
#include "pages/pages.h"
#include "ui_harness.h"
#include "widgets/icons.h"
#include "widgets/ui.h"
#include "launcher_screen.h"  // after the launcher's headers: it brings in Xlib
#include "support/programs.h"
#include "support/scoped_variable.h"
#include "support/temp_folder.h"

// After our headers: Xlib's macros would clash with their names.
#include <X11/keysym.h>

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::ScopedVariable;
using testing_support::waitFor;
using testing_support::writeFile;

constexpr int kModsTabIndex = 3;

ImVec2 centre(const ui_hooks::Item* item) {
  return ImVec2((item->min.x + item->max.x) / 2, (item->min.y + item->max.y) / 2);
}

struct Layout {
  const char* name;
  const char* uiOverride;  // QUILLON_LAUNCHER_UI
  float scale;
  ImVec2 size;
};
const Layout kLayouts[] = {{"desktop", "", 1.0f, ImVec2(820, 640)},
                           {"gamemode", "gamescope", 1.25f, ImVec2(1280, 800)}};

class ModsEndToEnd : public e2e::LauncherScreenTest, public ::testing::WithParamInterface<Layout> {
 protected:
  void clickAt(Window window, ImVec2 at) {
    x11::click(display_, window, static_cast<int>(at.x), static_cast<int>(at.y));
    x11::movePointer(display_, window, 4, 4);
  }

  struct Places {
    ImVec2 modsTab, install;
  };
  Places findPlaces(const Layout& layout) {
    UiHarness harness(layout.scale, layout.size);
    harness.state.gameMode = layout.uiOverride[0] != '\0';
    harness.frames(3);
    Places places;
    places.modsTab = centre(harness.find(ui::kSettingsTabs[kModsTabIndex].label));
    harness.state.forcedTab = kModsTabIndex;
    harness.frames(3);
    const ui_hooks::Item* install = harness.find(std::string(kIconDownload) + "  Install mod...");
    if (install) places.install = centre(install);
    return places;
  }

  // A zip of one mod folder that replaces the same disc file as the other.
  void makeArchive(const fs::path& home, const std::string& mod, const std::string& command, int priority) {
    const fs::path src = root_ / "src" / mod;
    writeFile(src / mod / "mod.ini", "name = " + mod + "\npriority = " + std::to_string(priority) + "\n");
    writeFile(src / mod / "files" / "DATA" / "MAP.BIN", mod);
    const auto run = testing_support::runProgram(
        {"bash", "-c", "cd \"$0\" && " + command, src.string(), (home / "Downloads").string()});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  }
};

TEST_P(ModsEndToEnd, DropAndInstallModWithTheKeys) {
  const Layout& layout = GetParam();
  const fs::path home = root_ / "home";
  fs::create_directories(home / "Downloads");
  makeArchive(home, "Better HUD", "zip -qr \"$1/Better HUD.zip\" 'Better HUD'", 1);
  makeArchive(home, "Rival", "7z a -bd -bso0 \"$1/Rival.7z\" Rival", 5);
  const fs::path elf = root_ / "disc" / "SLES_246.80";
  writeFile(elf, std::string("\x7f" "ELF stand-in", 13));

  const Places places = findPlaces(layout);
  ScopedVariable homeVar("HOME", home.string());
  fs::create_directories(root_ / "tools");
  ScopedVariable path("PATH", (root_ / "tools").string());  // neither kdialog nor zenity: our own browser
  auto launcher = start(layout.uiOverride);
  ASSERT_TRUE(launcher->started());
  const Window window = waitForHomeScreen(*launcher);
  ASSERT_NE(window, 0u) << "the launcher window never appeared";
  const std::string prefix = std::string("mods_") + layout.name + "_";
  clickAt(window, places.modsTab);
  shoot(window, prefix + "1_empty");

  // A drop on the window, as a file manager makes it.
  const int midX = static_cast<int>(layout.size.x / 2);
  const int midY = static_cast<int>(layout.size.y / 2);
  ASSERT_TRUE(x11::dropFiles(display_, window, midX, midY, {(home / "Downloads" / "Better HUD.zip").string()}))
      << "the window did not take the drop";
  ASSERT_TRUE(waitFor([&] { return fs::exists(folder_ / "mods" / "Better HUD" / "files" / "DATA" / "MAP.BIN"); }, 30));
  shoot(window, prefix + "2_dropped");

  // Install mod...: our browser opens in Downloads with the cursor on the
  // first archive; Down, Enter.
  clickAt(window, places.install);
  shoot(window, prefix + "3_browser");
  x11::tapKey(display_, XK_Down);    // Rival.7z
  shoot(window, prefix + "4_cursor_on_rival");
  x11::tapKey(display_, XK_Return);
  ASSERT_TRUE(waitFor([&] { return fs::exists(folder_ / "mods" / "Rival" / "mod.ini"); }, 30));
  shoot(window, prefix + "5_conflict");

  // A dropped game executable is still the game.
  ASSERT_TRUE(x11::dropFiles(display_, window, midX, midY, {elf.string()}));
  shoot(window, prefix + "6_executable_dropped");
  closeLauncher(*launcher, window);
  EXPECT_NE(readFile(folder_ / "launcher.ini").find("\nelf = " + elf.string() + "\n"), std::string::npos);
  EXPECT_EQ(readFile(folder_ / "mods" / "Rival" / "files" / "DATA" / "MAP.BIN"), "Rival");
}

INSTANTIATE_TEST_SUITE_P(Layouts, ModsEndToEnd, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
