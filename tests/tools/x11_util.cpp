// X11 helpers for the tests.
#include "x11_util.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#define STB_IMAGE_WRITE_STATIC  // raylib carries its own copy
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"  // from raylib's source folder

// The process's environment, handed unchanged to the Xvfb started in TestDisplay.
extern char** environ;

namespace x11 {
namespace {

// The window's WM_NAME as a string, or an empty string when the window has none; the
// Xlib-allocated name is freed once copied.
std::string windowName(Display* display, Window window) {
  char* name = nullptr;
  std::string result;
  if (XFetchName(display, window, &name) && name) {
    result = name;
    XFree(name);
  }
  return result;
}

// Depth-first search below parent, returning the first window whose name equals title, in the
// order XQueryTree lists the children; a named but unviewable window does not stop the search,
// which still descends into that window's own children.
Window search(Display* display, Window parent, const std::string& title, bool viewableOnly) {
  Window rootReturn = 0, parentReturn = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &rootReturn, &parentReturn, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    if (windowName(display, children[i]) == title) {
      XWindowAttributes attributes;
      if (!viewableOnly ||
          (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)) {
        found = children[i];
      }
    }
    // A match at this level ends the loop before recursing, so the first hit wins over any deeper
    // one.
    if (!found) found = search(display, children[i], title, viewableOnly);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

// Searches the whole tree from the root, so a window anywhere below it, including one inside a
// window manager's frame, is found by its own title.
Window findWindow(Display* display, const std::string& title, bool viewableOnly) {
  return search(display, DefaultRootWindow(display), title, viewableOnly);
}

// Walks whole RGB triples only (i + 2 < size), counting pixels whose every channel lies within
// tolerance; for (200, 10, 10) against colour (205, 0, 0) with tolerance 10, every difference is
// at most 10, so that pixel counts.
int Picture::count(int r, int g, int b, int tolerance) const {
  int n = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    if (std::abs(rgb[i] - r) <= tolerance && std::abs(rgb[i + 1] - g) <= tolerance &&
        std::abs(rgb[i + 2] - b) <= tolerance) {
      ++n;
    }
  }
  return n;
}

bool grab(Display* display, Window window, Picture& out) {
  XWindowAttributes attributes;
  // Only a viewable window is read, the same guard pictureDigest uses, since XGetImage fails on an
  // unmapped one.
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return false;
  out.width = attributes.width;
  out.height = attributes.height;
  out.rgb.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // Each pixel value is split by shifts into bits 16–23, 8–15 and 0–7, stored as red, green
      // and blue.
      const unsigned long pixel = XGetPixel(image, x, y);
      unsigned char* p = &out.rgb[(static_cast<size_t>(y) * out.width + x) * 3];
      p[0] = (pixel >> 16) & 0xFF;
      p[1] = (pixel >> 8) & 0xFF;
      p[2] = pixel & 0xFF;
    }
  }
  XDestroyImage(image);
  return true;
}

bool writePng(const Picture& picture, const std::string& path) {
  // The row stride passed is width * 3 because grab packs rows with no padding.
  return stbi_write_png(path.c_str(), picture.width, picture.height, 3, picture.rgb.data(), picture.width * 3) != 0;
}

// Sends the WM_PROTOCOLS / WM_DELETE_WINDOW client message straight to the window with an empty
// event mask, so it reaches the client that owns the window; the flush pushes it out even when the
// caller exits at once.
void sendCloseRequest(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

void tapKey(Display* display, KeySym key) {
  const Window root = DefaultRootWindow(display);
  const KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  // XSync makes the press reach the server before the 60 ms hold starts counting.
  XSync(display, False);
  // As long as a finger's tap: a press and a release that reach the launcher
  // between two of its frames are no tap to it, and a key held longer than
  // Dear ImGui's repeat delay (0.275 s) is pressed again.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XSync(display, False);
  // Stillness is awaited on the root window, so any change anywhere on the screen delays the
  // return, for up to 30 s.
  waitUntilStill(display, root, 0.3, 30);
}

namespace {

// A 32-bit ClientMessage of the given type carrying five longs, sent directly to target and
// flushed.
void sendDnd(Display* display, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.display = display;
  ev.xclient.window = target;
  ev.xclient.message_type = type;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = l0;
  ev.xclient.data.l[1] = l1;
  ev.xclient.data.l[2] = l2;
  ev.xclient.data.l[3] = l3;
  ev.xclient.data.l[4] = l4;
  XSendEvent(display, target, False, NoEventMask, &ev);
  XFlush(display);
}

// The URI of a local path: every byte outside the unreserved set and "/"
// percent-encoded.
std::string fileUri(const std::string& path) {
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-_.~", c)) {
      uri += static_cast<char>(c);
    } else {
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      uri += buffer;
    }
  }
  return uri;
}

}  // namespace

// The exchange runs in order: enter and position are sent, the loop waits for XdndStatus, sends
// XdndDrop on acceptance, answers the target's SelectionRequest with the URI list, and ends on
// XdndFinished.
bool dropFiles(Display* display, Window window, int x, int y, const std::vector<std::string>& paths, double seconds) {
  const Atom enter = XInternAtom(display, "XdndEnter", False);
  const Atom position = XInternAtom(display, "XdndPosition", False);
  const Atom status = XInternAtom(display, "XdndStatus", False);
  const Atom drop = XInternAtom(display, "XdndDrop", False);
  const Atom finished = XInternAtom(display, "XdndFinished", False);
  const Atom leave = XInternAtom(display, "XdndLeave", False);
  const Atom selection = XInternAtom(display, "XdndSelection", False);
  const Atom copy = XInternAtom(display, "XdndActionCopy", False);
  const Atom uriList = XInternAtom(display, "text/uri-list", False);
  std::string list;
  // Each path becomes one URI ended by CRLF, the line form of text/uri-list.
  for (const std::string& p : paths) list += fileUri(p) + "\r\n";

  // A 1x1 window of our own is the drag source: the target addresses its replies to it and asks
  // it, as owner of XdndSelection, for the data; ClientMessage and SelectionRequest arrive without
  // any event mask being selected.
  const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, selection, source, CurrentTime);
  int rootX = 0, rootY = 0;
  Window child = 0;
  // XdndPosition carries root coordinates, so the window-relative point is translated first.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
  // Version 5 sits in the top byte of l1, and l2 names the single offered type, text/uri-list.
  sendDnd(display, window, enter, static_cast<long>(source), 5L << 24, static_cast<long>(uriList), 0, 0);
  // Root x in the high 16 bits and y in the low 16: (100, 50) packs to 6553650.
  sendDnd(display, window, position, static_cast<long>(source), 0, (static_cast<long>(rootX) << 16) | rootY,
          CurrentTime, static_cast<long>(copy));

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  bool dropped = false;
  bool done = false;
  while (!done && std::chrono::steady_clock::now() < deadline) {
    // Polling with a 5 ms sleep instead of blocking in XNextEvent keeps the deadline checked while
    // no event arrives.
    if (!XPending(display)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    XEvent ev{};
    XNextEvent(display, &ev);
    // Only the first XdndStatus triggers the drop; later ones are ignored once dropped is set.
    if (ev.type == ClientMessage && ev.xclient.message_type == status && !dropped) {
      if (!(ev.xclient.data.l[1] & 1)) break;  // the window will not take it
      sendDnd(display, window, drop, static_cast<long>(source), 0, CurrentTime, 0, 0);
      dropped = true;
    } else if (ev.type == SelectionRequest) {
      XSelectionRequestEvent& req = ev.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.display = display;
      reply.xselection.requestor = req.requestor;
      reply.xselection.selection = req.selection;
      reply.xselection.target = req.target;
      reply.xselection.time = req.time;
      // Property None in the reply tells the requestor that any target other than text/uri-list is
      // refused.
      reply.xselection.property = None;
      if (req.target == uriList) {
        // The list is written as 8-bit text/uri-list data onto the property the requestor named,
        // replacing what was there.
        XChangeProperty(display, req.requestor, req.property, uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
        reply.xselection.property = req.property;
      }
      XSendEvent(display, req.requestor, False, NoEventMask, &reply);
      XFlush(display);
    } else if (ev.type == ClientMessage && ev.xclient.message_type == finished) {
      done = true;
    }
  }
  // A drag that was never dropped (refused or timed out before a status) is withdrawn with
  // XdndLeave so the target is not left inside a drag.
  if (!dropped) sendDnd(display, window, leave, static_cast<long>(source), 0, 0, 0, 0);
  XDestroyWindow(display, source);
  XFlush(display);
  // True only when XdndFinished arrived; an accepted drop that never finished within the time
  // still returns false.
  return done;
}

void click(Display* display, Window window, int x, int y, double changeSeconds) {
  movePointer(display, window, x, y);
  // The hover drawn: the launcher has taken the pointer's new place.
  waitUntilStill(display, window, 0.25, 10);
  const unsigned long long before = pictureDigest(display, window);
  // Pressed and released at once, as a quick click is: the launcher must see it
  // even when both land within one frame.
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  // The pointer stays until the click is drawn (or the window has gone, as
  // Play hides it), so that the picture a test takes next shows the click's
  // doing. (The launcher gives each press the place the pointer had when the
  // button went down, so a pointer moved on at once would not carry it along.)
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(changeSeconds);
  while (Clock::now() < deadline) {
    const unsigned long long now = pictureDigest(display, window);
    // A zero digest means the window is unmapped or unreadable, ending the wait as a change does.
    if (now != before || now == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Settling is skipped when the window has gone, since waitUntilStill would only return false on
  // it.
  if (pictureDigest(display, window) != 0) waitUntilStill(display, window, 0.3, 30);
}

void movePointer(Display* display, Window window, int x, int y) {
  Window child = 0;
  int rootX = 0, rootY = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
  // XTest motion is absolute on the screen, hence the translation to root coordinates above; -1
  // selects the current screen.
  XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
  XFlush(display);
}

void leftButton(Display* display, bool down) {
  // Button 1 alone, flushed at once so the press or release reaches the server before the caller
  // times anything.
  XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
  XFlush(display);
}

unsigned long long pictureDigest(Display* display, Window window) {
  XWindowAttributes attributes;
  // An unmapped window has no pixels to read (XGetImage would fail with an X error).
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return 0;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return 0;
  // FNV-1a over 64-bit words: a changed pixel changes the result.
  unsigned long long hash = 14695981039346656037ull;
  // The whole image buffer including row padding is hashed, but only whole 8-byte words are folded
  // in.
  const size_t bytes = static_cast<size_t>(image->bytes_per_line) * image->height;
  const char* data = image->data;
  for (size_t i = 0; i + 8 <= bytes; i += 8) {
    unsigned long long word = 0;
    std::memcpy(&word, data + i, 8);
    hash = (hash ^ word) * 1099511628211ull;
  }
  XDestroyImage(image);
  // A hash that comes out as 0 is returned as 1, keeping 0 free to mean a failed grab.
  return hash ? hash : 1;
}

bool waitUntilStill(Display* display, Window window, double quietSeconds, double timeoutSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
  // A first fingerprint of 0 still starts the clock; the first 50 ms sample then returns false if
  // the window is not readable.
  unsigned long long last = pictureDigest(display, window);
  auto since = Clock::now();
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const unsigned long long now = pictureDigest(display, window);
    if (now == 0) return false;  // the window has gone
    if (now != last) {
      last = now;
      since = Clock::now();
    } else if (Clock::now() - since >= std::chrono::duration<double>(quietSeconds)) {
      return true;
    }
  }
  return false;
}

// shot is both input and output: its prior content is the first comparison, and the width == 0
// test forces a second grab when it starts empty; on reaching the deadline the last grab is
// returned with true.
bool settledPicture(Display* display, Window window, Picture& shot) {
  using Clock = std::chrono::steady_clock;
  Picture previous;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    previous = shot;
    if (!grab(display, window, shot)) return false;
  } while ((previous.rgb != shot.rgb || previous.width == 0) && Clock::now() < deadline);
  return true;
}

void scroll(Display* display, Window window, int x, int y, int notches) {
  Window child = 0;
  int rootX = 0, rootY = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
  XFlush(display);
  // Button 5 for positive notches, 4 otherwise; with notches 0 the loop does not run. For -3,
  // button 4 is pressed and released three times, 40 ms apart.
  const unsigned button = notches > 0 ? 5 : 4;
  for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XFlush(display);
  }
}

TestDisplay::TestDisplay(int width, int height) {
  // An existing DISPLAY is used only if it can really be opened; the probe connection is closed
  // straight away.
  if (const char* current = std::getenv("DISPLAY"); current && *current) {
    if (Display* d = XOpenDisplay(current)) {
      XCloseDisplay(d);
      name_ = current;
      return;
    }
  }
  // Xvfb picks a free display number and writes it to the descriptor we pass.
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "pipe failed";
    return;
  }
  // The write end's number goes on Xvfb's command line; the descriptor stays open across the
  // spawn, so Xvfb inherits it.
  const std::string fd = std::to_string(fds[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                        "-nolisten", "tcp", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child the read end is closed and stderr goes to /dev/null, keeping Xvfb's output out of
  // the test's.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write end, so the read below sees end of file when Xvfb exits without
  // writing a number.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    // posix_spawnp returns the error number itself instead of setting errno, hence strerror(rc).
    error_ = "Xvfb cannot be started: " + std::string(std::strerror(rc));
    return;
  }
  // The pid is kept before the number is read, so the destructor stops Xvfb even when no display
  // is reported.
  serverPid_ = pid;
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    error_ = "Xvfb did not report a display";
    return;
  }
  // name_ is set only on success, which is what ok() tests.
  name_ = ":" + number;
}

TestDisplay::~TestDisplay() {
  // Only a server this object started is stopped; a reused DISPLAY leaves serverPid_ at -1.
  // waitpid reaps the child after SIGTERM.
  if (serverPid_ > 0) {
    kill(serverPid_, SIGTERM);
    waitpid(serverPid_, nullptr, 0);
  }
}

}  // namespace x11
