// The frame loop's sleep between frames, on the window library: it counts the
// window's events (each one may change the picture), lets worker threads wake
// it with an empty event, and reads the gamepad now and then while asleep,
// since no event tells of one.
#pragma once

#include <cstdint>

namespace launcher {

// After the backend's Init: hooks the event counter in front of the window's
// callbacks and installs the worker wake-up. removeFrameWaiter undoes both, in
// the reverse order, before the backend's Shutdown.
void installFrameWaiter();
void removeFrameWaiter();

// Window events delivered so far (keys, text, mouse, scroll, drops, focus,
// size, exposure, close requests, gamepads coming and going).
uint64_t windowEventCount();

// Of those, the events after which the window must be drawn again even if its
// picture is unchanged: uncovered or shown again, resized, restored, moved to
// a screen of another scale.
uint64_t windowRepaintCount();

enum class WakeReason { Deadline, Input, Gamepad, News };

// Sleeps until `deadline` (the window library's clock, seconds; may be
// infinite) or until input, a gamepad change or a worker's news, then no less
// than until `earliest`. Must follow a frame whose event poll brought nothing
// new: the gamepad is read through the window library's poll, which would
// otherwise overwrite edges no frame has seen. `padAvailable` is the gamepad
// presence the frames know of.
WakeReason waitForNextFrame(double earliest, double deadline, bool& padAvailable);

// While the window is hidden: sleeps `seconds`, or less when a worker wakes us.
void waitWhileHidden(double seconds);

}  // namespace launcher
