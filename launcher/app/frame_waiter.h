// The frame loop's sleep between frames, on the window library: it wakes on
// the window's events (each one may change the picture; the window glue,
// app/window_glue.h, counts them) and on the workers' empty event, and reads
// the gamepad now and then while asleep, since no event tells of one.
#pragma once

namespace launcher {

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
