// The file browser offering two disc drives of a fake machine (sr0 with a
// disc in whose label is too long for the places, so it is cut there and
// shown whole in a tooltip while the cursor rests on it; sr1 empty) in a real
// window under a private Xvfb, in the desktop layout and in Game Mode, for a
// person to look at: written to
// <build>/screenshots/disc_drives_<layout>_<n>_<step>.png. Then the keys alone
// choose the drive in that window (Left to the places, Down past the folders,
// Enter), and the answer is the drive's device. The window is the probe's
// (disc_drive_browser_probe.cpp), set up as the launcher's.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "launcher_process.h"
#include "page_logic/file_browser_model.h"
#include "support/scoped_variable.h"
#include "support/temp_folder.h"
#include "x11_util.h"
#include "support/programs.h"

// After our headers: Xlib's macros (Status, None...) would clash with their names.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace launcher;

namespace {

using testing_support::waitFor;
using x11::tapKey;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_support::readFile;
using testing_support::ScopedVariable;
using testing_support::TempFolder;
using testing_support::writeFile;



class DiscDriveShots : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("DISPLAY");  // a private server of a known size
    server_ = std::make_unique<x11::TestDisplay>(1280, 800);
    if (!server_->ok()) GTEST_SKIP() << "no X server: " << server_->error();
    display_ = XOpenDisplay(server_->name().c_str());
    ASSERT_NE(display_, nullptr);
    // The fake machine: the devices are plain files, never opened.
    writeFile(dev_ / "sr0", "");
    writeFile(dev_ / "sr1", "");
    writeFile(sys_ / "block" / "sr0" / "size", "1433600\n");
    writeFile(sys_ / "block" / "sr1" / "size", "0\n");
    fs::create_directories(dev_ / "disk" / "by-label");
    fs::create_symlink("../../sr0", dev_ / "disk" / "by-label" / "HEARTHMOOR\\x20DISC\\x201\\x20PAL\\x20EUROPE");
    // Where the browser opens: the player's downloads, an image and a folder.
    writeFile(home_ / "Downloads" / "hearthmoor.iso", "not really");
    writeFile(home_ / "Downloads" / "notes.txt", "x");
    fs::create_directories(home_ / "Downloads" / "extracted");
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  void shoot(Window window, const std::string& name) {
    ASSERT_TRUE(x11::waitUntilStill(display_, window, 0.8, 30));
    x11::Picture shot;
    ASSERT_TRUE(x11::settledPicture(display_, window, shot));
    EXPECT_TRUE(x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/disc_drives_" + name + ".png"));
  }

  void shootAndChoose(const std::string& uiOverride, const std::string& layout) {
    ScopedVariable home("HOME", home_.path().string());
    const fs::path answer = dir_ / "answer.txt";
    LauncherProcess probe({QLN_PROBE_PATH, dev_.string(), sys_.string(), (home_ / "Downloads").string(),
                           answer.string()},
                          server_->name(), uiOverride, {});
    ASSERT_TRUE(probe.started());
    Window window = 0;
    ASSERT_TRUE(waitFor([&] { return (window = x11::findWindow(display_, "Quillon Launcher", true)) != 0 ||
                                     !probe.running(); }, 60));
    ASSERT_NE(window, 0u) << "the window never appeared";
    shoot(window, layout + "_1_open");
    // The cursor starts on the image, under the folder "extracted": up to that
    // first row, over to the places (Home), then down past the launcher folder
    // and whatever drives this machine has mounted, onto sr0.
    const size_t folders = browserShortcuts(home_.path(), fs::path(QLN_PROBE_PATH).parent_path(),
                                            {"/run/media", "/media"}, currentUserName()).size();
    tapKey(display_, XK_Up);
    tapKey(display_, XK_Left);
    for (size_t i = 1; i < folders; ++i) tapKey(display_, XK_Down);
    tapKey(display_, XK_Down);
    shoot(window, layout + "_2_on_the_drive");
    tapKey(display_, XK_Return);
    EXPECT_TRUE(waitFor([&] { return fs::exists(answer); }, 20)) << "Enter chose nothing";
    EXPECT_EQ(readFile(answer), (dev_ / "sr0").string());
    shoot(window, layout + "_3_chosen");
    x11::sendCloseRequest(display_, window);
    EXPECT_TRUE(probe.waitForExit(30)) << "the close request did not end the program";
    EXPECT_TRUE(WIFEXITED(probe.status()) && WEXITSTATUS(probe.status()) == 0);
  }

  std::unique_ptr<x11::TestDisplay> server_;
  Display* display_ = nullptr;
  TempFolder dir_;
  fs::path dev_ = dir_ / "dev";
  fs::path sys_ = dir_ / "sys";
  TempFolder home_;
};

TEST_F(DiscDriveShots, Desktop) { shootAndChoose("", "desktop"); }

// Game Mode fills the 1280 x 800 screen at the UI scale 1.25.
TEST_F(DiscDriveShots, GameMode) { shootAndChoose("gamescope", "gamemode"); }

}  // namespace
