// When the frame loop draws next, as a table of situations: what makes it draw
// at once, what lets it sleep and for how long, and the frame-rate cap. Then
// the text cursor's blink and the refresh interval. Times are in seconds on the
// loop's clock; every situation starts from a still picture long after input.
#include "core/frame_pacing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace launcher;

namespace {

constexpr double kHz60 = 1.0 / 60;

// A frame that began at 100.000 and was presented 2 ms later (no vertical
// sync), now just after; no input for a minute, nothing running.
FrameSituation still() {
  FrameSituation s;
  s.frameStart = 100.000;
  s.frameEnd = 100.002;
  s.now = 100.002;
  s.refreshInterval = kHz60;
  s.lastInput = 40.0;
  s.pictureChanged = false;
  s.followsInput = false;
  return s;
}

struct Case {
  const char* name;
  void (*set)(FrameSituation&);
  double wait;  // seconds from now; kWaitForever for "until woken"
};

const Case kCases[] = {
    // Nothing can change: sleep until woken.
    {"still picture", [](FrameSituation&) {}, kWaitForever},
    {"settle time over", [](FrameSituation& s) { s.lastInput = s.now - kSettleSeconds - 0.01; }, kWaitForever},
    {"a timer's frame changed the picture: no tween follows",
     [](FrameSituation& s) { s.pictureChanged = true; }, kWaitForever},

    // Draw again as soon as the refresh allows (the frame began 2 ms ago).
    {"input not yet drawn", [](FrameSituation& s) { s.inputPending = true; }, kHz60 - 0.002},
    {"within the settle time", [](FrameSituation& s) { s.lastInput = s.now - 0.3; }, kHz60 - 0.002},
    {"picture still changing after input",
     [](FrameSituation& s) { s.pictureChanged = true; s.followsInput = true; }, kHz60 - 0.002},
    {"settling, paced by vertical sync: no wait of ours",
     [](FrameSituation& s) { s.inputPending = true; s.frameEnd = s.now = s.frameStart + kHz60; }, 0.0},
    {"settling, 144 Hz monitor",
     [](FrameSituation& s) { s.inputPending = true; s.refreshInterval = 1.0 / 144; }, 1.0 / 144 - 0.002},

    // Timers.
    {"build output re-read due later",
     [](FrameSituation& s) { s.buildRunning = true; s.buildNextRead = s.now + 0.2; }, 0.2},
    {"build output re-read overdue: not faster than the refresh",
     [](FrameSituation& s) { s.buildRunning = true; s.buildNextRead = s.now - 1; }, kHz60 - 0.002},
    {"build read time without a build is ignored",
     [](FrameSituation& s) { s.buildNextRead = s.now + 0.2; }, kWaitForever},
    {"download bar", [](FrameSituation& s) { s.downloadRunning = true; }, kDownloadBarInterval - 0.002},
    {"cursor blinks in 0.5 s", [](FrameSituation& s) { s.cursorBlink = 0.5; }, 0.5},
    {"earliest of several timers",
     [](FrameSituation& s) {
       s.cursorBlink = 0.5;
       s.buildRunning = true;
       s.buildNextRead = s.now + 0.1;
       s.downloadRunning = true;
     },
     0.1},
    {"input beats a timer",
     [](FrameSituation& s) {
       s.cursorBlink = 0.5;
       s.inputPending = true;
     },
     kHz60 - 0.002},
};

TEST(FramePacing, SecondsUntilNextFrame) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FrameSituation s = still();
    c.set(s);
    const double wait = secondsUntilNextFrame(s);
    if (c.wait == kWaitForever) {
      EXPECT_EQ(wait, kWaitForever);
    } else {
      EXPECT_NEAR(wait, c.wait, 1e-9);
    }
  }
}

// The cap: a quick frame waits out the refresh interval from its start; a
// frame that took most of it (vertical sync, or slow) adds nothing.
TEST(FramePacing, EarliestNextFrameKeepsToTheRefreshRate) {
  FrameSituation s = still();
  EXPECT_NEAR(earliestNextFrame(s), s.frameStart + kHz60, 1e-9);
  s.frameEnd = s.frameStart + 0.9 * kHz60;
  EXPECT_NEAR(earliestNextFrame(s), s.frameEnd, 1e-9);
  s.frameEnd = s.frameStart + 0.5 * kHz60;
  EXPECT_NEAR(earliestNextFrame(s), s.frameStart + kHz60, 1e-9);
}

// Dear ImGui shows the cursor while its timer is <= 0 and for the first 0.8 s
// of each 1.2 s period; the wait ends just past the next edge.
TEST(FramePacing, CursorBlink) {
  struct BlinkCase {
    const char* name;
    float anim;
    double wait;
  };
  const BlinkCase cases[] = {
      {"just typed: held on, then on through 0.8", -0.3f, 1.1},
      {"start of a period: hides at 0.8", 0.0f, 0.8},
      {"shown", 0.5f, 0.3},
      {"hidden", 1.0f, 0.2},
      {"second period, shown", 1.3f, 0.7},
      {"second period, hidden", 2.3f, 0.1},
  };
  for (const BlinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const double wait = secondsUntilCursorBlink(c.anim);
    EXPECT_GT(wait, c.wait - 1e-6);
    EXPECT_LT(wait, c.wait + 0.02);
    // Drawn then, the cursor is on the other side of the edge.
    const auto shown = [](double anim) { return anim <= 0 || std::fmod(anim, 1.2) <= 0.8; };
    EXPECT_NE(shown(c.anim), shown(c.anim + wait));
  }
}

TEST(FramePacing, RefreshIntervalFallsBackTo60Hz) {
  EXPECT_NEAR(refreshIntervalOf(144), 1.0 / 144, 1e-12);
  EXPECT_NEAR(refreshIntervalOf(60), kHz60, 1e-12);
  for (const int unknown : {0, -1, 5, 100000}) {
    SCOPED_TRACE(unknown);
    EXPECT_NEAR(refreshIntervalOf(unknown), kHz60, 1e-12);
  }
}

}  // namespace
