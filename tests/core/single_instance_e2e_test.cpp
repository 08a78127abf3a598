// One launcher per launcher folder, with real launchers in a private Xvfb: a
// second one started in the folder brings the first one's window to the front
// (shown again after it was unmapped, and on top with the focus after another
// window took it) and ends with 0 without making a window or touching the
// folder. A launcher killed outright never blocks the next one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <tuple>

#include "launcher_process.h"
#include "launcher_screen.h"
#include "support/programs.h"
#include "x11_util.h"

namespace {

namespace fs = std::filesystem;
using testing_support::waitFor;

const char* kTitle = "Quillon Launcher";

// What a file or folder looks like from outside: kind, size, change time,
// modification time, inode. A file written, replaced, made or removed changes it.
using Snapshot = std::map<std::string, std::tuple<unsigned, long long, long long, long long, unsigned long long>>;

Snapshot snapshot(const fs::path& folder) {
  Snapshot picture;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    picture[fs::relative(it->path(), folder).string()] = {
        st.st_mode, static_cast<long long>(st.st_size),
        static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec,
        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
        static_cast<unsigned long long>(st.st_ino)};
  }
  return picture;
}

class SingleInstance : public e2e::LauncherScreenTest {
 protected:
  // Any launcher window on the screen: the one the first launcher made.
  Window anyLauncherWindow() {
    Window window = 0;
    waitFor([&] { return (window = x11::findWindow(display_, kTitle, true)) != 0; }, 60);
    return window;
  }

  bool viewable(Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
  }

  Window focused() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus;
  }

  // The top-level window drawn last (on top of the others).
  Window topmost() {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window top = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) && count > 0) {
      for (unsigned i = count; i-- > 0;) {
        if (viewable(children[i])) {
          top = children[i];
          break;
        }
      }
    }
    if (children) XFree(children);
    return top;
  }

  // Windows made on the screen since the last call (the root window's
  // CreateNotify events, which selectCreations asked for).
  int windowsMade() {
    XSync(display_, False);
    int made = 0;
    XEvent event;
    while (XCheckTypedEvent(display_, CreateNotify, &event)) ++made;
    return made;
  }

  // A second launcher in the folder: it must end at once with 0 having made
  // no window and touched nothing in the folder.
  void startSecondLauncher() {
    const Snapshot before = snapshot(folder_);
    windowsMade();
    LauncherProcess second(folder_ / "QuillonLauncher", displayName(), "");
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(second.waitForExit(30)) << "the second launcher runs beside the first";
    ASSERT_TRUE(WIFEXITED(second.status()));
    EXPECT_EQ(WEXITSTATUS(second.status()), 0);
    EXPECT_EQ(windowsMade(), 0) << "the second launcher made a window";
    EXPECT_EQ(snapshot(folder_), before) << "the second launcher touched the folder";
  }
};

TEST_F(SingleInstance, ASecondLauncherBringsTheFirstForwardAndEnds) {
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  LauncherProcess first(folder_ / "QuillonLauncher", displayName(), "");
  ASSERT_TRUE(first.started());
  const Window window = anyLauncherWindow();
  ASSERT_NE(window, 0u) << "the launcher window never appeared";
  ASSERT_TRUE(x11::waitUntilStill(display_, window, 0.5, 30));

  // Hidden away (without a window manager, unmapping is what minimising does).
  XUnmapWindow(display_, window);
  XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
  ASSERT_TRUE(waitFor([&] { return !viewable(window); }, 10));
  ASSERT_NO_FATAL_FAILURE(startSecondLauncher());
  EXPECT_TRUE(waitFor([&] { return viewable(window) && focused() == window; }, 30))
      << "the first launcher's window is not back with the focus: viewable " << viewable(window);

  // Covered by another window that has the focus.
  const Window other = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1280, 800, 0, 0, 0);
  XMapRaised(display_, other);
  XSync(display_, False);
  ASSERT_TRUE(waitFor([&] { return viewable(other); }, 10));
  XSetInputFocus(display_, other, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
  ASSERT_EQ(topmost(), other);
  ASSERT_NO_FATAL_FAILURE(startSecondLauncher());
  EXPECT_TRUE(waitFor([&] { return topmost() == window && focused() == window; }, 30))
      << "the first launcher's window is not on top with the focus";
  XDestroyWindow(display_, other);
  XSync(display_, False);

  // Killed outright, it leaves its socket behind but not its lock: the next
  // launcher starts as the only one, and when it closes it takes its socket along.
  ASSERT_TRUE(fs::exists(fs::symlink_status(folder_ / "launcher.sock")));
  ::kill(first.pid(), SIGKILL);
  ASSERT_TRUE(first.waitForExit(10));
  ASSERT_TRUE(waitFor([&] { return x11::findWindow(display_, kTitle, false) == 0; }, 10));
  LauncherProcess next(folder_ / "QuillonLauncher", displayName(), "");
  ASSERT_TRUE(next.started());
  const Window nextWindow = anyLauncherWindow();
  ASSERT_NE(nextWindow, 0u) << "a killed launcher blocks the next one";
  EXPECT_TRUE(next.running());
  ASSERT_TRUE(x11::waitUntilStill(display_, nextWindow, 0.5, 30));
  x11::sendCloseRequest(display_, nextWindow);
  ASSERT_TRUE(next.waitForExit(30));
  EXPECT_TRUE(WIFEXITED(next.status()) && WEXITSTATUS(next.status()) == 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ / "launcher.sock")));
  EXPECT_TRUE(fs::exists(folder_ / "launcher.lock"));
}

}  // namespace
