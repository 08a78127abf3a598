// Where the launcher window goes (see window_layout.h).
#include "core/window_layout.h"

#include <algorithm>
#include <cstdint>

namespace launcher {

namespace {

// Edges are summed in 64 bits so that x + width cannot overflow int. Example: {0,0,100,100} and
// {50,50,100,100} give left 50, top 50, right 100, bottom 100, so 2500. Rectangles that only touch
// give 0.
int64_t overlapArea(const ScreenRect& a, const ScreenRect& b) {
  const int64_t left = std::max(a.x, b.x);
  const int64_t top = std::max(a.y, b.y);
  const int64_t right = std::min<int64_t>(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
  const int64_t bottom = std::min<int64_t>(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
  if (right <= left || bottom <= top) return 0;
  return (right - left) * (bottom - top);
}

// Squared distance between doubled centres: doubling keeps odd sizes exact without halving, and
// the result is only compared, so no square root is needed.
int64_t centreDistance(const ScreenRect& a, const ScreenRect& b) {
  const int64_t dx = (int64_t{a.x} * 2 + a.width) - (int64_t{b.x} * 2 + b.width);
  const int64_t dy = (int64_t{a.y} * 2 + a.height) - (int64_t{b.y} * 2 + b.height);
  return dx * dx + dy * dy;
}

// Truncates toward zero: 820 at 1.25 gives 1025, and 641 at 1.5 gives 961.
int scaled(int size, float scale) { return static_cast<int>(static_cast<float>(size) * scale); }

// The room the content area has inside the work area once the frame is drawn
// around it; never below one pixel.
ScreenRect contentRoom(const MonitorInfo& monitor, const FrameExtents& frame) {
  const ScreenRect area = usableArea(monitor);
  ScreenRect room;
  room.x = area.x + frame.left;
  room.y = area.y + frame.top;
  // A frame wider than the work area gives 1 rather than a negative width, so the clamps and
  // centring that use the room stay in range.
  room.width = std::max(1, area.width - frame.left - frame.right);
  room.height = std::max(1, area.height - frame.top - frame.bottom);
  return room;
}

// The desktop window's sizes at the UI scale, each at most the room.
void sizeDesktopWindow(WindowPlan& plan, const ScreenRect& room, int width, int height) {
  plan.window.width = std::min(width, room.width);
  plan.window.height = std::min(height, room.height);
  // The minimums are capped by the room too, so a minimum never asks for more than the work area
  // holds.
  plan.minWidth = std::min(scaled(kDesktopMinWidth, plan.uiScale), room.width);
  plan.minHeight = std::min(scaled(kDesktopMinHeight, plan.uiScale), room.height);
}

float couchScale(const ScreenRect& monitor, float contentScale) {
  // Example: 1920x1080 gives 1.6875 by height and about 2.34 by width, so 1.6875. With content
  // scale 2 the result is 2. A 3840x2160 monitor gives 3.375, clamped to 2.5.
  const float byHeight = static_cast<float>(monitor.height) / kDesktopWindowHeight;
  const float byWidth = static_cast<float>(monitor.width) / kDesktopWindowWidth;
  const float s = std::clamp(std::min(byHeight, byWidth), kCouchScaleMin, kCouchScaleMax);
  return std::max(s, usableContentScale(contentScale));
}

WindowPlan planCouch(const std::vector<MonitorInfo>& monitors, int index) {
  WindowPlan plan;
  plan.monitor = index;
  const MonitorInfo& monitor = monitors[static_cast<size_t>(index)];
  plan.uiScale = couchScale(monitor.area, monitor.scale);
  // The couch window takes the whole monitor area, not the work area, and ignores the frame.
  plan.window = monitor.area;
  plan.monitorWidth = monitor.area.width;
  plan.monitorHeight = monitor.area.height;
  return plan;
}

}  // namespace

float usableContentScale(float scale) {
  if (!(scale >= 1.0f)) return 1.0f;  // also a scale that is not a number
  // Example: 5.0 becomes 4.0, while 1.5 stays 1.5.
  return std::min(scale, kContentScaleMax);
}

int monitorOfWindow(const std::vector<MonitorInfo>& monitors, const ScreenRect& window) {
  int best = -1;
  int64_t bestOverlap = 0;
  for (size_t i = 0; i < monitors.size(); ++i) {
    const int64_t overlap = overlapArea(monitors[i].area, window);
    // Strictly greater, so a tie keeps the lower index, and a zero overlap never picks a monitor.
    // Best stays -1 when nothing overlaps.
    if (overlap > bestOverlap) best = static_cast<int>(i), bestOverlap = overlap;
  }
  if (best >= 0) return best;
  int64_t bestDistance = 0;
  for (size_t i = 0; i < monitors.size(); ++i) {
    const int64_t distance = centreDistance(monitors[i].area, window);
    // The first monitor is always taken while best is -1, so only an empty list returns -1.
    if (best < 0 || distance < bestDistance) best = static_cast<int>(i), bestDistance = distance;
  }
  return best;
}

ScreenRect usableArea(const MonitorInfo& monitor) {
  const ScreenRect& work = monitor.workArea;
  if (work.width <= 0 || work.height <= 0 || overlapArea(work, monitor.area) == 0) return monitor.area;
  // A work area reaching past the monitor (a desktop that spans several) is cut to it.
  ScreenRect area;
  area.x = std::max(work.x, monitor.area.x);
  area.y = std::max(work.y, monitor.area.y);
  // Example: work {0,0,3840,1040} on monitor {1920,0,1920,1080} gives x 1920, width 3840 - 1920 =
  // 1920, and height 1040.
  area.width = std::min(work.x + work.width, monitor.area.x + monitor.area.width) - area.x;
  area.height = std::min(work.y + work.height, monitor.area.y + monitor.area.height) - area.y;
  return area;
}

WindowPlan planWindow(const std::vector<MonitorInfo>& monitors, const ScreenRect& created,
                      const FrameExtents& frame, bool couchMode) {
  const int index = monitorOfWindow(monitors, created);
  if (index < 0) {
    // No monitor known: the window stays where it was opened, at scale 1.
    WindowPlan plan;
    plan.window = {created.x, created.y, kDesktopWindowWidth, kDesktopWindowHeight};
    plan.minWidth = kDesktopMinWidth;
    plan.minHeight = kDesktopMinHeight;
    return plan;
  }
  if (couchMode) return planCouch(monitors, index);

  const MonitorInfo& monitor = monitors[static_cast<size_t>(index)];
  WindowPlan plan;
  plan.monitor = index;
  plan.uiScale = usableContentScale(monitor.scale);
  plan.monitorWidth = monitor.area.width;
  plan.monitorHeight = monitor.area.height;
  const ScreenRect room = contentRoom(monitor, frame);
  sizeDesktopWindow(plan, room, scaled(kDesktopWindowWidth, plan.uiScale),
                    scaled(kDesktopWindowHeight, plan.uiScale));
  // Example: room {0,0,1920,1040} and a 1025x800 window give x = (1920 - 1025) / 2 = 447 and y =
  // 120.
  plan.window.x = room.x + (room.width - plan.window.width) / 2;
  plan.window.y = room.y + (room.height - plan.window.height) / 2;
  return plan;
}

WindowPlan planRescale(const std::vector<MonitorInfo>& monitors, const ScreenRect& window,
                       const FrameExtents& frame, bool couchMode, float oldUiScale, float newContentScale) {
  const int index = monitorOfWindow(monitors, window);
  if (index >= 0 && couchMode) {
    // The monitor's own scale may lag behind the window's: the window's is the news.
    std::vector<MonitorInfo> withNews = monitors;
    // The caller's list is copied so it is left unchanged while planCouch reads the new scale.
    withNews[static_cast<size_t>(index)].scale = newContentScale;
    return planCouch(withNews, index);
  }
  WindowPlan plan;
  plan.monitor = index;
  plan.uiScale = usableContentScale(newContentScale);
  // A zero or negative old scale counts as 1. Example: old 1 and new 2 turn 820x640 into 1640x1280
  // before the room caps it.
  const float ratio = plan.uiScale / (oldUiScale > 0.0f ? oldUiScale : 1.0f);
  const int width = std::max(1, scaled(window.width, ratio));
  const int height = std::max(1, scaled(window.height, ratio));
  if (index < 0) {
    plan.window = {window.x, window.y, width, height};
    plan.minWidth = scaled(kDesktopMinWidth, plan.uiScale);
    plan.minHeight = scaled(kDesktopMinHeight, plan.uiScale);
    return plan;
  }
  const MonitorInfo& monitor = monitors[static_cast<size_t>(index)];
  plan.monitorWidth = monitor.area.width;
  plan.monitorHeight = monitor.area.height;
  const ScreenRect room = contentRoom(monitor, frame);
  sizeDesktopWindow(plan, room, width, height);
  // The window is never wider than the room, so the bounds are ordered. Example: room
  // {0,0,1920,1040} and a 1000-wide window at x 1500 move to x 920.
  plan.window.x = std::clamp(window.x, room.x, room.x + room.width - plan.window.width);
  plan.window.y = std::clamp(window.y, room.y, room.y + room.height - plan.window.height);
  return plan;
}

}  // namespace launcher
