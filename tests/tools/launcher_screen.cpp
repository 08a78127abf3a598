// The shared set-up of the tests of the real launcher under X.
#include "launcher_screen.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/programs.h"

namespace e2e {
namespace {

// Xlib's own handler ends the program on any error. The launcher's window may
// go at any moment (Play hides it, an update's hand-off ends the launcher), so
// a request about it fails now and then; the call's own result says so.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

void installLauncher(const fs::path& folder) {
  fs::create_directories(folder);
  fs::copy_file(QLN_LAUNCHER_PATH, folder / "QuillonLauncher", fs::copy_options::overwrite_existing);
  // The shared libraries the launcher finds in lib/ beside it (the online-services SDK).
  const fs::path lib = fs::path(QLN_LAUNCHER_PATH).parent_path() / "lib";
  if (fs::is_directory(lib)) {
    fs::copy(lib, folder / "lib", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}

std::string shotPath(const std::string& name) { return std::string(QLN_SHOT_DIR) + "/" + name + ".png"; }

LauncherScreenTest::LauncherScreenTest(int screenWidth, int screenHeight, std::string folderName)
    : screenWidth_(screenWidth), screenHeight_(screenHeight), folder_(root_ / folderName) {}

void LauncherScreenTest::SetUp() {
  ::unsetenv("DISPLAY");  // a private server of a known size
  server_ = std::make_unique<x11::TestDisplay>(screenWidth_, screenHeight_);
  if (!server_->ok()) GTEST_SKIP() << "no X server: " << server_->error();
  display_ = XOpenDisplay(server_->name().c_str());
  ASSERT_NE(display_, nullptr);
  XSetErrorHandler(ignoreXError);
  installLauncher(folder_);
}

void LauncherScreenTest::TearDown() {
  if (display_) XCloseDisplay(display_);
  display_ = nullptr;
}

std::unique_ptr<LauncherProcess> LauncherScreenTest::start(const std::string& uiOverride,
                                                           const std::vector<std::string>& extraEnv) {
  return std::make_unique<LauncherProcess>(folder_ / "QuillonLauncher", server_->name(), uiOverride, extraEnv);
}

Window LauncherScreenTest::waitForWindow(LauncherProcess& launcher, double seconds) {
  Window window = 0;
  testing_support::waitFor(
      [&] { return (window = x11::findWindow(display_, kWindowTitle, true)) != 0 || !launcher.running(); }, seconds);
  return window;
}

Window LauncherScreenTest::waitForHomeScreen(LauncherProcess& launcher, x11::Picture* shot) {
  const Window window = waitForWindow(launcher, 60);
  if (window == 0) return 0;
  x11::Picture picture;
  const bool shown = testing_support::waitFor([&] {
    return x11::grab(display_, window, picture) &&
           picture.count(kAccentGreen[0], kAccentGreen[1], kAccentGreen[2], 3) >= 500;
  }, 60);
  if (!shown || !x11::settledPicture(display_, window, picture)) return 0;
  if (shot) *shot = picture;
  return window;
}

x11::Picture LauncherScreenTest::shoot(Window window, const std::string& name) {
  x11::Picture shot;
  EXPECT_TRUE(x11::settledPicture(display_, window, shot));
  EXPECT_TRUE(x11::writePng(shot, shotPath(name)));
  return shot;
}

void LauncherScreenTest::closeLauncher(LauncherProcess& launcher, Window window) {
  x11::sendCloseRequest(display_, window);
  ASSERT_TRUE(launcher.waitForExit(30)) << "the close request did not end the launcher";
  EXPECT_TRUE(WIFEXITED(launcher.status()) && WEXITSTATUS(launcher.status()) == 0);
}

}  // namespace e2e
