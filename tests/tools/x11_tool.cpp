// A small X11 helper for the launcher's benchmarks and for looking at the
// launcher by hand, so neither needs a window manager or image tools:
//   x11_tool wait <title> <timeout-s>   waits until a viewable window with that
//                                       title exists; prints its id
//   x11_tool shot <out.png> [<title>]   screenshot of the root window or of the
//                                       named window, as PNG
//   x11_tool close <title>              sends the window manager's close request
//   x11_tool mapped <title>             exit 0 when the window is viewable
//   x11_tool click <title> <x> <y>      clicks the left button there (window
//                                       coordinates)
//   x11_tool still <title> <quiet-s> <timeout-s>
//                                       waits until the window's picture has not
//                                       changed for quiet-s seconds
//   x11_tool latency <title> <x> <y>    points there, waits until the picture is
//                                       still, presses the left button and prints
//                                       the milliseconds until the picture changes
//                                       (-1: no change within 5 s), then releases
//   x11_tool keylatency <title> <key>   the same for a key (an X keysym name such
//                                       as Tab), the pointer resting in the
//                                       window's corner
// The display comes from DISPLAY.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "x11_util.h"

#include <X11/extensions/XTest.h>

namespace {

// From the press (as the server has it) to the first changed picture, printed
// in milliseconds (-1: no change within 5 s); then the release.
void timePress(Display* display, Window window, void (*press)(Display*, unsigned, bool), unsigned what) {
  const unsigned long long before = x11::pictureDigest(display, window);
  press(display, what, true);
  XSync(display, False);
  const auto pressed = std::chrono::steady_clock::now();
  double ms = -1;
  while (std::chrono::steady_clock::now() - pressed < std::chrono::seconds(5)) {
    const unsigned long long now = x11::pictureDigest(display, window);
    if (now != 0 && now != before) {
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressed).count();
      break;
    }
  }
  press(display, what, false);
  XSync(display, False);
  std::printf("%.1f\n", ms);
}

void pressButton(Display* display, unsigned, bool down) { x11::leftButton(display, down); }

void pressKey(Display* display, unsigned keycode, bool down) {
  XTestFakeKeyEvent(display, keycode, down ? True : False, CurrentTime);
}

// The pointer is moved first and the picture left to settle, so that what
// changes is the press's doing and not the hover's.
int latency(Display* display, const char* title, int x, int y) {
  const Window window = x11::findWindow(display, title, true);
  if (!window) return 3;
  x11::movePointer(display, window, x, y);
  if (!x11::waitUntilStill(display, window, 0.8, 20)) return 4;
  timePress(display, window, pressButton, 0);
  return 0;
}

// The same for a key; the pointer rests in the window's top-left corner (the
// key goes to the window under it), away from anything that reacts to it.
int keyLatency(Display* display, const char* title, const char* keyName) {
  const Window window = x11::findWindow(display, title, true);
  if (!window) return 3;
  const KeySym key = XStringToKeysym(keyName);
  const KeyCode code = key == NoSymbol ? 0 : XKeysymToKeycode(display, key);
  if (!code) {
    std::fprintf(stderr, "x11_tool: no key named %s\n", keyName);
    return 1;
  }
  x11::movePointer(display, window, 2, 2);
  if (!x11::waitUntilStill(display, window, 0.8, 20)) return 4;
  timePress(display, window, pressKey, code);
  return 0;
}

int run(Display* display, int argc, char** argv) {
  const std::string command = argv[1];
  if (command == "wait" && argc == 4) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(argv[3]));
    Window window = 0;
    while (!(window = x11::findWindow(display, argv[2], true)) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!window) return 3;
    std::printf("%lu\n", window);
    return 0;
  }
  if (command == "shot" && (argc == 3 || argc == 4)) {
    Window window = DefaultRootWindow(display);
    if (argc == 4 && !(window = x11::findWindow(display, argv[3], true))) return 3;
    x11::Picture picture;
    return x11::grab(display, window, picture) && x11::writePng(picture, argv[2]) ? 0 : 2;
  }
  if (command == "close" && argc == 3) {
    const Window window = x11::findWindow(display, argv[2], false);
    if (!window) return 3;
    x11::sendCloseRequest(display, window);
    return 0;
  }
  if (command == "mapped" && argc == 3) return x11::findWindow(display, argv[2], true) ? 0 : 3;
  if (command == "click" && argc == 5) {
    const Window window = x11::findWindow(display, argv[2], true);
    if (!window) return 3;
    // A click sent and left at once (the benchmarks time what follows it):
    // the pointer there, a moment for the launcher to see it, then the button.
    x11::movePointer(display, window, std::atoi(argv[3]), std::atoi(argv[4]));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    x11::leftButton(display, true);
    x11::leftButton(display, false);
    return 0;
  }
  if (command == "still" && argc == 5) {
    const Window window = x11::findWindow(display, argv[2], true);
    if (!window) return 3;
    return x11::waitUntilStill(display, window, std::atof(argv[3]), std::atof(argv[4])) ? 0 : 4;
  }
  if (command == "latency" && argc == 5) return latency(display, argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (command == "keylatency" && argc == 4) return keyLatency(display, argv[2], argv[3]);
  std::fprintf(stderr, "usage: x11_tool wait|shot|close|mapped|click|still|latency|keylatency ...\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: x11_tool wait|shot|close|mapped|click|still|latency|keylatency ...\n");
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x11_tool: cannot open the display\n");
    return 2;
  }
  const int status = run(display, argc, argv);
  XCloseDisplay(display);
  return status;
}
