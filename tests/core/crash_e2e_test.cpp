// The real launcher under Xvfb, in the desktop and the Game Mode layouts:
// Play backs the memory card up, the stand-in game crashes by a signal, the
// window comes back with the crash dialog and the log's last lines; "Save a
// support file" lists what goes in, saves it, and the file opens with the
// real tar without the planted join code, co-op name or eos.ini secret.
// Screenshots of each step go to the screenshots folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

// The harness and the launcher's headers before X11's, whose macros (Status)
// clash with the launcher's names.
#include "core/crash_view.h"
#include "support/programs.h"
#include "ui_harness.h"
#include "widgets/icons.h"
#include "launcher_process.h"
#include "launcher_screen.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;

constexpr const char* kJoinCode = "QLN-E2E9-CODE-7777";
constexpr const char* kCoopName = "Morwenna";
constexpr const char* kEosSecret = "eos-secret-0123456789";
constexpr int kAmber[3] = {250, 184, 77};

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Screenshots until `least` pixels are near the colour, or the time is up.
bool grabUntil(Display* display, Window window, x11::Picture& shot, const int* rgb, int least, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!x11::grab(display, window, shot)) return false;
  } while (shot.count(rgb[0], rgb[1], rgb[2], 10) < least && std::chrono::steady_clock::now() < deadline);
  return shot.count(rgb[0], rgb[1], rgb[2], 10) >= least;
}

struct Layout {
  const char* name;
  const char* uiOverride;  // QUILLON_LAUNCHER_UI
  float scale;             // the UI scale the launcher picks on the 1280 x 800 test screen
  bool gameMode;
};
const Layout kLayouts[] = {{"desktop", "", 1.0f, false}, {"gamemode", "gamescope", 1.25f, true}};

// Where `label` lies in the window, found by drawing the same state in the
// in-process harness at the window's size and scale.
ImVec2 centreOf(const Layout& layout, const XWindowAttributes& window, const std::function<void(UiHarness&)>& set,
                const std::string& label) {
  UiHarness ui(layout.scale, ImVec2(static_cast<float>(window.width), static_cast<float>(window.height)));
  ui.state.gameMode = ui.state.couchMode = layout.gameMode;
  ui.facts.gameBuilt = true;
  set(ui);
  ui.frames(3);
  const ui_hooks::Item* item = ui.find(label);
  if (!item) return ImVec2(-1, -1);
  return ImVec2((item->min.x + item->max.x) / 2, (item->min.y + item->max.y) / 2);
}

class CrashScreen : public e2e::LauncherScreenTest {
 protected:
  void click(Window window, ImVec2 at) {
    ASSERT_GT(at.x, 0) << "the harness did not draw the item";
    x11::click(display_, window, static_cast<int>(at.x), static_cast<int>(at.y));
  }
  fs::path supportFile() const {
    for (const auto& e : fs::directory_iterator(folder_)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("quillon-support-", 0) == 0 && name.size() > 7 && name.substr(name.size() - 7) == ".tar.gz") {
        return e.path();
      }
    }
    return {};
  }
};

TEST_F(CrashScreen, ACrashShowsItsDialogAndASupportFileSavesWithoutSecrets) {
  const fs::path exe = folder_ / "extracted" / "SLES_246.80";
  fs::copy_file(QLN_STANDIN_GAME, folder_ / "ps2EntryRunner");
  fs::copy_file(QLN_SETUP_PATH, folder_ / "qln_setup");
  fs::create_directories(exe.parent_path() / "mc0");
  std::ofstream(exe, std::ios::binary) << "\x7f" "ELF stand-in";
  std::ofstream(exe.parent_path() / "mc0" / "Mcd001.ps2", std::ios::binary) << std::string(128 * 1024, 'm');
  std::ofstream(folder_ / "eos.ini") << "client_secret = " << kEosSecret << "\n";

  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    for (const auto& e : fs::directory_iterator(folder_)) {
      if (e.path().filename().string().rfind("quillon-support-", 0) == 0) fs::remove(e.path());
    }
    std::ofstream(folder_ / "launcher.ini") << "net_name = " << kCoopName << "\nnet_code = " << kJoinCode << "\n";
    LauncherProcess launcher(folder_ / "QuillonLauncher", displayName(), layout.uiOverride,
                                  {"QUILLON_STANDIN_EXIT=signal:11", "QUILLON_STANDIN_SECONDS=1",
                                   std::string("ZEPH_NETPLAY_NAME=") + kCoopName});
    ASSERT_TRUE(launcher.started());
    Window window = waitForHomeScreen(launcher);
    ASSERT_NE(window, 0u);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display_, window, &attributes));
    const auto withGame = [&](UiHarness& ui) { ui.state.gameExecutable = exe; };
    ASSERT_NO_FATAL_FAILURE(click(window, centreOf(layout, attributes, withGame, std::string(kIconPlay) + "  PLAY")));

    // The card is backed up, the game starts and crashes, the window comes back.
    ASSERT_TRUE(testing_support::waitFor([&] { return readAll(folder_ / "run_log.txt").find("signal 11") !=
                                                      std::string::npos; }, 60));
    window = waitForWindow(launcher, 60);
    ASSERT_NE(window, 0u);
    x11::Picture shot;
    ASSERT_TRUE(grabUntil(display_, window, shot, kAmber, 40, 30)) << "the crash headline in amber";
    ASSERT_TRUE(x11::settledPicture(display_, window, shot));
    x11::writePng(shot, e2e::shotPath(std::string("crash_dialog_") + layout.name));
    size_t backups = 0;
    for (const auto& e : fs::directory_iterator(folder_ / "backups")) backups += e.path().filename().string()[0] != '.';
    EXPECT_EQ(backups, 1u) << "one backup, made before the first start";

    // The crash dialog as the harness draws it with the same log.
    const auto crashed = [&](UiHarness& ui) {
      withGame(ui);
      finishGameRun(ui.state, static_cast<int32_t>(0x8000000Bu));
      openCrashDialog(ui.state);
    };
    UiHarness mirror(layout.scale, ImVec2(static_cast<float>(attributes.width), static_cast<float>(attributes.height)));
    mirror.state.gameMode = layout.gameMode;
    crashed(mirror);
    mirror.frames(2);
    EXPECT_FALSE(mirror.state.crash.logTail.empty());
    EXPECT_EQ(mirror.state.crash.headline, "The game crashed (segmentation fault).");
    EXPECT_EQ(mirror.find(std::string(kIconFileLines) + "  Open log") != nullptr, !layout.gameMode);

    const std::string saveLabel = std::string(kIconDownload) + "  Save a support file";
    ASSERT_NO_FATAL_FAILURE(click(window, centreOf(layout, attributes, crashed, saveLabel)));
    ASSERT_TRUE(x11::settledPicture(display_, window, shot));
    x11::writePng(shot, e2e::shotPath(std::string("support_list_") + layout.name));
    const auto listed = [&](UiHarness& ui) { withGame(ui); askForSupportFile(ui.state); };
    ASSERT_NO_FATAL_FAILURE(click(window, centreOf(layout, attributes, listed, std::string(kIconDownload) + "  Save")));
    ASSERT_TRUE(testing_support::waitFor([&] { return !supportFile().empty(); }, 60)) << "no support file";
    ASSERT_TRUE(x11::waitUntilStill(display_, window, 0.5, 20));
    ASSERT_TRUE(x11::settledPicture(display_, window, shot));
    x11::writePng(shot, e2e::shotPath(std::string("support_saved_") + layout.name));

    testing_support::TempFolder out;
    const auto untar = testing_support::runProgram({"tar", "-xzf", supportFile().string(), "-C", out.path().string()});
    ASSERT_EQ(untar.exitCode, 0) << untar.err;
    bool sawLog = false, sawSystem = false;
    for (const auto& e : fs::recursive_directory_iterator(out.path())) {
      if (!e.is_regular_file()) continue;
      const std::string bytes = readAll(e.path());
      sawLog = sawLog || (e.path().filename() == "run_log.txt" && bytes.find("signal 11") != std::string::npos);
      sawSystem = sawSystem || (e.path().filename() == "system.txt" && bytes.find("GL renderer: ") != std::string::npos);
      for (const char* secret : {kJoinCode, kCoopName, kEosSecret}) {
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << e.path().filename();
      }
      EXPECT_NE(e.path().filename(), "eos.ini");
    }
    EXPECT_TRUE(sawLog);
    EXPECT_TRUE(sawSystem);
    const std::string system = readAll(out / supportFile().filename().string().substr(
                                                  0, supportFile().filename().string().size() - 7) / "system.txt");
    EXPECT_EQ(system.find("GL renderer: \n"), std::string::npos) << "the window's GL renderer is known\n" << system;
    EXPECT_NE(system.find(layout.gameMode ? "Session: Game Mode" : "Session: desktop"), std::string::npos) << system;

    // Close, then the Advanced page's Saves section with the backup made before the start.
    const auto saved = [&](UiHarness& ui) {
      withGame(ui);
      askForSupportFile(ui.state);
      ui.state.support.saved = supportFile();
    };
    ASSERT_NO_FATAL_FAILURE(click(window, centreOf(layout, attributes, saved, "Close")));
    ASSERT_NO_FATAL_FAILURE(
        click(window, centreOf(layout, attributes, withGame, ui::iconLabel(kIconGear, "Advanced"))));
    // The section closes the page: scrolled to its end.
    x11::scroll(display_, window, attributes.width / 2, attributes.height / 2, 40);
    ASSERT_TRUE(x11::waitUntilStill(display_, window, 0.5, 20));
    ASSERT_TRUE(x11::settledPicture(display_, window, shot));
    x11::writePng(shot, e2e::shotPath(std::string("saves_section_") + layout.name));

    x11::sendCloseRequest(display_, window);
    ASSERT_TRUE(launcher.waitForExit(30));
  }
}

}  // namespace
