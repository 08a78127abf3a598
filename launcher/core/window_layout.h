// Where the launcher window goes and how large its UI is drawn: the monitor it
// opens on, the UI scale from the desktop's content scale, and the window's
// size, minimum size and position, kept inside that monitor's work area (the
// monitor less its panels and docks). Plain arithmetic on what the window
// library reports, so that tests need no window and no second monitor.
#pragma once

#include <vector>

namespace launcher {

// The desktop layout's window at scale 1, and its minimum size.
inline constexpr int kDesktopWindowWidth = 820;
inline constexpr int kDesktopWindowHeight = 640;
inline constexpr int kDesktopMinWidth = 640;
inline constexpr int kDesktopMinHeight = 480;
// The couch layout sizes its UI from the monitor within these bounds.
inline constexpr float kCouchScaleMin = 1.0f;
inline constexpr float kCouchScaleMax = 2.5f;
// A content scale above this (a mistyped Xft.dpi) is taken as this: the fonts
// would no longer fit their atlas and no screen would hold the window.
inline constexpr float kContentScaleMax = 4.0f;

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct MonitorInfo {
  ScreenRect area;      // the whole monitor, in desktop coordinates
  ScreenRect workArea;  // without panels and docks; empty when the desktop does not say
  float scale = 1.0f;   // content scale: 1 at 96 dpi, 2 at Xft.dpi 192
};

// The window manager's frame around the window's content area.
struct FrameExtents {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct WindowPlan {
  int monitor = -1;          // index into the monitor list; -1 when there was none
  ScreenRect window;         // content area: position and size
  int minWidth = 0, minHeight = 0;
  float uiScale = 1.0f;
  int monitorWidth = 0, monitorHeight = 0;  // the whole monitor's size
};

// A content scale as the UI uses it: at least 1, at most kContentScaleMax; a
// value that is not a number counts as 1.
float usableContentScale(float scale);

// The monitor that holds most of the window's rectangle; when none overlaps,
// the one whose centre is nearest to the window's; -1 for an empty list.
int monitorOfWindow(const std::vector<MonitorInfo>& monitors, const ScreenRect& window);

// The monitor's work area, or the whole monitor when the work area is empty or
// lies outside it.
ScreenRect usableArea(const MonitorInfo& monitor);

// Desktop: 820 x 640 and a minimum of 640 x 480, both times the UI scale
// (truncated), with the window and its frame kept inside the work area and
// centred on it. Couch: the whole monitor, undecorated, with a UI scale from
// the monitor's size (kCouchScaleMin..kCouchScaleMax) unless the content scale
// is larger. `created` is where the window library opened the window.
WindowPlan planWindow(const std::vector<MonitorInfo>& monitors, const ScreenRect& created,
                      const FrameExtents& frame, bool couchMode);

// The content scale changed while the window is open (it went to a monitor with
// another scale, or the desktop's setting changed): the desktop window keeps its
// size in UI units, so it grows or shrinks with the scale, stays inside the work
// area of the monitor it is on now and moves only as far as that takes. The
// couch window covers the monitor it is on.
WindowPlan planRescale(const std::vector<MonitorInfo>& monitors, const ScreenRect& window,
                       const FrameExtents& frame, bool couchMode, float oldUiScale, float newContentScale);

}  // namespace launcher
