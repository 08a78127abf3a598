// X11 helpers shared by the end-to-end tests and x11_tool: finding a window by
// its title, reading its pixels, sending the window manager's close request,
// and starting a private Xvfb when there is no display.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace x11 {

// A window with the title; with viewableOnly, only a mapped and visible one.
Window findWindow(Display* display, const std::string& title, bool viewableOnly);

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // 3 bytes per pixel, rows top to bottom
  // Pixels within `tolerance` of the colour in every channel.
  int count(int r, int g, int b, int tolerance) const;
};

bool grab(Display* display, Window window, Picture& out);
bool writePng(const Picture& picture, const std::string& path);
void sendCloseRequest(Display* display, Window window);
// Moves the pointer to (x, y) of the window, waits for the hover to be drawn,
// clicks the left button (XTest, the press and the release sent together) and
// keeps the pointer there until the picture changes (up to `changeSeconds`;
// a click may change nothing) and settles, or the window goes away.
void click(Display* display, Window window, int x, int y, double changeSeconds = 5);
// The pointer to (x, y) of the window, and the left button down or up alone
// (XTest), for a press and a release that come apart as a person's do.
void movePointer(Display* display, Window window, int x, int y);
void leftButton(Display* display, bool down);
// A cheap fingerprint of the window's pixels as the server holds them (no PNG,
// no per-pixel conversion), for telling "changed" from "the same" quickly; 0
// when the grab failed.
unsigned long long pictureDigest(Display* display, Window window);
// Takes fingerprints until the picture has stayed the same for `quietSeconds`;
// false when that did not happen within `timeoutSeconds` or the window went.
bool waitUntilStill(Display* display, Window window, double quietSeconds, double timeoutSeconds);
// The window's picture once two grabs 0.25 s apart agree (the frame has
// settled), trying for up to 20 s; false when a grab fails.
bool settledPicture(Display* display, Window window, Picture& shot);
// A key pressed and released as a player taps it (XTest), then the screen
// still again (what the key did is drawn).
void tapKey(Display* display, KeySym key);
// Drops the files on the window at (x, y) as a file manager does (the XDND
// protocol, version 5, offering text/uri-list from a window of our own), and
// answers the window's request for the list. False when the window did not
// take the drop within `seconds`.
bool dropFiles(Display* display, Window window, int x, int y, const std::vector<std::string>& paths,
               double seconds = 10);
// Moves the pointer to (x, y) of the window and turns the mouse wheel by
// `notches`: positive scrolls down, negative up (XTest buttons 5 and 4).
void scroll(Display* display, Window window, int x, int y, int notches);

// An X server for the tests: the current DISPLAY when one can be opened, else
// a private Xvfb started with the given screen size and stopped on destruction.
class TestDisplay {
 public:
  TestDisplay(int width = 1280, int height = 800);
  ~TestDisplay();
  TestDisplay(const TestDisplay&) = delete;
  TestDisplay& operator=(const TestDisplay&) = delete;

  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }  // ":N"
  const std::string& error() const { return error_; }

 private:
  std::string name_;
  std::string error_;
  int serverPid_ = -1;
};

}  // namespace x11
