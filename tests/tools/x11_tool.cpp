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
// The display comes from DISPLAY.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "x11_util.h"

namespace {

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
  std::fprintf(stderr, "usage: x11_tool wait|shot|close|mapped|click ...\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: x11_tool wait|shot|close|mapped|click ...\n");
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
