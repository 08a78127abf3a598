// When the frame loop draws next (see frame_pacing.h).
#include "core/frame_pacing.h"

#include <algorithm>
#include <cmath>

namespace launcher {

namespace {

// A frame that took this share of a refresh interval needs no cap of ours.
constexpr double kPacedShare = 0.75;
// Dear ImGui's blink: a 1.2 s period, the cursor shown for its first 0.8 s.
constexpr double kBlinkPeriod = 1.2;
constexpr double kBlinkOn = 0.8;

}  // namespace

bool inSettleWindow(const FrameSituation& s) { return s.now - s.lastInput < kSettleSeconds; }

double earliestNextFrame(const FrameSituation& s) {
  if (s.frameEnd - s.frameStart >= kPacedShare * s.refreshInterval) return s.frameEnd;
  return s.frameStart + s.refreshInterval;
}

double secondsUntilNextFrame(const FrameSituation& s) {
  double due = kWaitForever;  // as a time on the loop's clock
  const bool settling = s.inputPending || (s.pictureChanged && s.followsInput) || inSettleWindow(s);
  if (settling) due = s.now;
  if (s.buildRunning) due = std::min(due, s.buildNextRead);
  if (s.downloadRunning) due = std::min(due, s.frameStart + kDownloadBarInterval);
  if (s.cursorBlink >= 0) due = std::min(due, s.now + s.cursorBlink);
  if (due == kWaitForever) return kWaitForever;
  return std::max(0.0, std::max(due, earliestNextFrame(s)) - s.now);
}

double secondsUntilCursorBlink(float cursorAnim) {
  // A little past the edge, so that the frame drawn then is on the new side.
  constexpr double kPast = 0.005;
  // Held on after typing (the timer runs up from below 0) and on through 0.8.
  if (cursorAnim <= 0.0f) return -cursorAnim + kBlinkOn + kPast;
  const double phase = std::fmod(static_cast<double>(cursorAnim), kBlinkPeriod);
  return (phase <= kBlinkOn ? kBlinkOn - phase : kBlinkPeriod - phase) + kPast;
}

double refreshIntervalOf(int refreshHz) {
  if (refreshHz < 20 || refreshHz > 1000) return 1.0 / kDefaultRefreshHz;
  return 1.0 / refreshHz;
}

}  // namespace launcher
