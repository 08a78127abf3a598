// The progress runs the frame loop follows, polled through one call: the build
// and the disc setup, each a child whose output file is re-read for its step
// and percentage. What an ended run leaves behind is its own code's
// (build_runner.cpp, disc_setup.cpp), called from here.
#pragma once

#include <optional>

namespace launcher {

struct LauncherState;

// Once per turn of the frame loop: polls every run that has a child (`now` is
// the frame loop's clock in seconds). True when what a bar shows changed, or
// a run ended.
bool pollProgressRuns(LauncherState& state, double now);

// When the next read of a running run's output is due (frame-loop clock);
// nothing when no run has a child.
std::optional<double> nextProgressRead(const LauncherState& state);

}  // namespace launcher
