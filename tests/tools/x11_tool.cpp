// A small X11 helper for the launcher's end-to-end tests and benchmarks, so
// they need no window manager or image tools:
//   x11_tool wait <title> <timeout-s>     waits until a viewable window with
//                                         that title exists; prints its id
//   x11_tool shot <out.png> [<title>]     screenshot of the root window, or of
//                                         the named window, as PNG
//   x11_tool close <title>                sends the window manager's close request
//                                         (WM_DELETE_WINDOW), as a close button does
//   x11_tool mapped <title>               exit 0 when the window is viewable
//   x11_tool click <title> <x> <y>        moves the pointer there (window
//                                         coordinates) and clicks the left button
// The display comes from DISPLAY.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"  // from raylib's source folder

namespace {

std::string windowName(Display* display, Window window) {
  char* name = nullptr;
  std::string result;
  if (XFetchName(display, window, &name) && name) {
    result = name;
    XFree(name);
  }
  return result;
}

// Depth-first search of the window tree for a window with the title.
Window findWindow(Display* display, Window root, const std::string& title, bool viewableOnly) {
  Window rootReturn = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    if (windowName(display, children[i]) == title) {
      XWindowAttributes attributes;
      if (!viewableOnly || (XGetWindowAttributes(display, children[i], &attributes) &&
                            attributes.map_state == IsViewable)) {
        found = children[i];
      }
    }
    if (!found) found = findWindow(display, children[i], title, viewableOnly);
  }
  if (children) XFree(children);
  return found;
}

int shot(Display* display, const char* out, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 2;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return 2;
  std::vector<unsigned char> rgba(static_cast<size_t>(attributes.width) * attributes.height * 4);
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      unsigned char* p = &rgba[(static_cast<size_t>(y) * attributes.width + x) * 4];
      p[0] = (pixel >> 16) & 0xFF;
      p[1] = (pixel >> 8) & 0xFF;
      p[2] = pixel & 0xFF;
      p[3] = 255;
    }
  }
  XDestroyImage(image);
  return stbi_write_png(out, attributes.width, attributes.height, 4, rgba.data(), attributes.width * 4) ? 0 : 2;
}

int closeWindow(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  return 0;
}

int click(Display* display, Window window, int x, int y) {
  Window child = 0;
  int rootX = 0, rootY = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
  XFlush(display);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XFlush(display);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: x11_tool wait|shot|close|mapped|click ...\n");
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x11_tool: cannot open the display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  const std::string command = argv[1];
  int status = 1;
  if (command == "wait" && argc == 4) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(argv[3]));
    Window window = 0;
    while (!(window = findWindow(display, root, argv[2], true)) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (window) std::printf("%lu\n", window);
    status = window ? 0 : 3;
  } else if (command == "shot") {
    Window window = root;
    if (argc >= 4 && !(window = findWindow(display, root, argv[3], true))) status = 3;
    else status = shot(display, argv[2], window);
  } else if (command == "close") {
    const Window window = findWindow(display, root, argv[2], false);
    status = window ? closeWindow(display, window) : 3;
  } else if (command == "mapped") {
    status = findWindow(display, root, argv[2], true) ? 0 : 3;
  } else if (command == "click" && argc == 5) {
    const Window window = findWindow(display, root, argv[2], true);
    status = window ? click(display, window, std::atoi(argv[3]), std::atoi(argv[4])) : 3;
  }
  XCloseDisplay(display);
  return status;
}
