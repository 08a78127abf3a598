// The set-up every test of the real launcher under X shares: a private Xvfb of
// a known size, a launcher folder in a temporary folder holding the built
// program and its lib/, and the waits for the launcher's window, its home
// screen and a settled picture. Tests derive their fixture from
// LauncherScreenTest; the program's path comes from the build
// (qln_add_e2e_test in cmake/QuillonTargets.cmake).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "launcher_process.h"
#include "support/temp_folder.h"
#include "x11_util.h"

namespace e2e {

namespace fs = std::filesystem;

inline constexpr char kWindowTitle[] = "Quillon Launcher";
// The accent green of the home screen's main button.
inline constexpr int kAccentGreen[3] = {84, 199, 92};

// Copies the built launcher and its lib/ (when the build has one) into
// `folder`, which is made when missing.
void installLauncher(const fs::path& folder);

// The folder the tests' screenshots go to, for a person to look at.
std::string shotPath(const std::string& name);

class LauncherScreenTest : public ::testing::Test {
 protected:
  // The private screen's size, and the launcher folder's name inside the
  // test's temporary folder (a name may need quoting, as a player's may).
  explicit LauncherScreenTest(int screenWidth = 1280, int screenHeight = 800,
                              std::string folderName = "launcher");

  // Starts the X server, opens a connection and installs the launcher in the
  // folder; skips the test when no X server can be started.
  void SetUp() override;
  void TearDown() override;

  // The launcher of the folder on this test's screen; see LauncherProcess.
  std::unique_ptr<LauncherProcess> start(const std::string& uiOverride = "",
                                         const std::vector<std::string>& extraEnv = {});
  // The launcher's mapped window; 0 when none showed within `seconds` or the
  // launcher ended first.
  Window waitForWindow(LauncherProcess& launcher, double seconds = 60);
  // The window once its home screen's main button shows (the first frames may
  // still be on their way: a loaded machine, a sanitizer build) and the
  // picture has settled, so that a click lands on the layout it was aimed at;
  // 0 when that did not happen within a minute. `shot` gets the picture.
  Window waitForHomeScreen(LauncherProcess& launcher, x11::Picture* shot = nullptr);
  // The window's settled picture, saved as <screenshots>/<name>.png.
  x11::Picture shoot(Window window, const std::string& name);
  // The window manager's close request; the launcher ends by itself, with 0.
  void closeLauncher(LauncherProcess& launcher, Window window);

  const std::string& displayName() const { return server_->name(); }

  int screenWidth_, screenHeight_;
  std::unique_ptr<x11::TestDisplay> server_;
  Display* display_ = nullptr;
  testing_support::TempFolder root_;
  fs::path folder_;
};

}  // namespace e2e
