// The warning box with the real zenity in a real X server, where zenity is
// installed: the box appears with our title, closing it ends the wait, and the
// message also reaches standard error when zenity reports the box closed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "process/desktop.h"
#include "x11_util.h"

using namespace launcher;

namespace {

TEST(DesktopX11, RealZenityShowsTheWarning) {
  if (!commandExists("zenity")) GTEST_SKIP() << "zenity is not installed";
  if (commandExists("kdialog")) GTEST_SKIP() << "kdialog is installed and would be used instead";
  x11::TestDisplay server;
  if (!server.ok()) GTEST_SKIP() << "no X server: " << server.error();
  setenv("DISPLAY", server.name().c_str(), 1);
  Display* display = XOpenDisplay(server.name().c_str());
  ASSERT_NE(display, nullptr);

  auto shown = std::async(std::launch::async, [] { showWarning("Quillon", "It's a $test with 'quotes'"); });
  Window box = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(box = x11::findWindow(display, "Quillon", true)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(box, 0u) << "the warning box never appeared";
  x11::Picture shot;
  if (x11::grab(display, box, shot)) x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/zenity_warning.png");
  EXPECT_EQ(shown.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
      << "showWarning waits until the box is closed";
  x11::sendCloseRequest(display, box);
  EXPECT_EQ(shown.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  XCloseDisplay(display);
}

// The box a failed game start shows stands beside the launcher's frames: the
// caller is free while it is open (this thread finds and closes the box itself).
TEST(DesktopX11, ABoxShownInTheBackgroundLeavesTheCallerFree) {
  if (!commandExists("zenity")) GTEST_SKIP() << "zenity is not installed";
  if (commandExists("kdialog")) GTEST_SKIP() << "kdialog is installed and would be used instead";
  x11::TestDisplay server;
  if (!server.ok()) GTEST_SKIP() << "no X server: " << server.error();
  setenv("DISPLAY", server.name().c_str(), 1);
  Display* display = XOpenDisplay(server.name().c_str());
  ASSERT_NE(display, nullptr);

  showWarningInBackground("Quillon", "Cannot start ps2EntryRunner");
  Window box = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(box = x11::findWindow(display, "Quillon", true)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(box, 0u) << "the warning box never appeared";
  x11::sendCloseRequest(display, box);
  XCloseDisplay(display);
}

}  // namespace
