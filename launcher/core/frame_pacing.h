// When the frame loop draws its next frame. The launcher draws only when the
// picture can change: right after input or news from a worker, while Dear
// ImGui is still settling (hover delays, popups fading in, two frames that
// differ), when a timer is due (the build output's re-read, the download bar)
// or when the text cursor blinks. Otherwise it sleeps until woken. Plain
// arithmetic on a record of the situation, so that tests need no window.
#pragma once

#include <limits>

namespace launcher {

// Seconds to wait when nothing is due: until something wakes the loop.
inline constexpr double kWaitForever = std::numeric_limits<double>::infinity();

// After the last input, frames go on for this long: Dear ImGui's hover delays
// (a tooltip shows after the pointer rests 0.15 s, then 0.15 s to 0.40 s more)
// and the tweens of popups must reach their end picture.
inline constexpr double kSettleSeconds = 0.6;
// While the download bar follows the growing file.
inline constexpr double kDownloadBarInterval = 0.25;
// While idle the gamepad is read this often (no window event tells of it).
inline constexpr double kPadPollInterval = 0.04;
// Frame rate when the monitor does not say.
inline constexpr double kDefaultRefreshHz = 60.0;

struct FrameSituation {
  double now = 0;                  // the loop's clock, seconds
  double frameStart = 0;           // when the frame just drawn began
  double frameEnd = 0;             // when it was presented (swap and event poll done)
  double refreshInterval = 1.0 / kDefaultRefreshHz;
  bool inputPending = false;       // input, a window event or a wake not yet drawn
  double lastInput = -1e9;         // when the last one came
  bool pictureChanged = true;      // the frame just drawn differs from the one before
  bool followsInput = true;        // it was drawn to settle input (not for a timer or news)
  bool buildRunning = false;
  double buildNextRead = 0;        // when the build output is re-read next
  bool downloadRunning = false;    // the update download's bar is shown
  double cursorBlink = -1;         // seconds until a focused text field's cursor blinks; < 0: none
};

// A changed picture asks for one more frame only while input settles: what a
// timer or a worker changes (a bar, a text) starts no tween of Dear ImGui's.
// Seconds from `now` until the next frame should begin: 0 to draw at once, a
// positive time to wait (woken earlier by input or news), or kWaitForever.
double secondsUntilNextFrame(const FrameSituation& s);

// Within kSettleSeconds of the last input.
bool inSettleWindow(const FrameSituation& s);

// The earliest start of the next frame however urgent it is: never faster than
// the monitor refreshes. A frame that took most of a refresh interval was paced
// by vertical sync (or is slow enough), so it adds no wait of ours.
double earliestNextFrame(const FrameSituation& s);

// Seconds until Dear ImGui's text cursor shows or hides, from its blink timer
// (ImGuiInputTextState::CursorAnim: on while <= 0 or within the first 0.8 s of
// each 1.2 s period).
double secondsUntilCursorBlink(float cursorAnim);

// The frame interval of a monitor's refresh rate; 60 Hz when it is unknown (0,
// negative or absurd).
double refreshIntervalOf(int refreshHz);

}  // namespace launcher
