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
// The display comes from DISPLAY.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "x11_util.h"

namespace {

// From the press (as the server has it) to the first changed picture. The
// pointer is moved first and the picture left to settle, so that what changes
// is the press's doing and not the hover's.
int latency(Display* display, const char* title, int x, int y) {
  const Window window = x11::findWindow(display, title, true);
  if (!window) return 3;
  x11::movePointer(display, window, x, y);
  if (!x11::waitUntilStill(display, window, 0.8, 20)) return 4;
  const unsigned long long before = x11::pictureDigest(display, window);
  x11::leftButton(display, true);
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
  x11::leftButton(display, false);
  std::printf("%.1f\n", ms);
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
    x11::click(display, window, std::atoi(argv[3]), std::atoi(argv[4]));
    return 0;
  }
  if (command == "still" && argc == 5) {
    const Window window = x11::findWindow(display, argv[2], true);
    if (!window) return 3;
    return x11::waitUntilStill(display, window, std::atof(argv[3]), std::atof(argv[4])) ? 0 : 4;
  }
  if (command == "latency" && argc == 5) return latency(display, argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  std::fprintf(stderr, "usage: x11_tool wait|shot|close|mapped|click|still|latency ...\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: x11_tool wait|shot|close|mapped|click|still|latency ...\n");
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
