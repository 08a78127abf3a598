// Running the build script build_game.sh and following it through
// build_output.txt: its step, its percentage and, when it ends, its outcome.
// Everything here runs on the frame loop's thread.
#pragma once

#include <cstdint>
#include <string>

namespace launcher {

struct LauncherState;

enum class BuildPace { Fast, Background };

// How often the output file of a running build is re-read, in seconds.
inline constexpr double kBuildReadInterval = 0.3;

// The value passed after "--pace".
const char* buildPaceValue(BuildPace pace);

// Starts the build script in a session of its own with its output in
// build_output.txt, under a supervisor that keeps its exit status in
// build_status.txt (build_supervisor.h). On failure the start error becomes
// the error status. When a build started by another launcher still runs, that
// one is followed instead and nothing new starts.
void startGameBuild(LauncherState& state, BuildPace pace);

// At start-up: follows a build that an earlier launcher started and that still
// runs, as if we had started it; or shows the outcome of one that ended while
// no launcher watched it (once).
void followRunningBuild(LauncherState& state);

// Once per frame while a build runs: re-reads the output at most every 0.3 s
// (`now` is the frame loop's clock in seconds), and when the script has ended
// reads it a last time and turns its exit status into the status text.
void pollGameBuild(LauncherState& state, double now);

// The status text for a build that ended with `exitCode` (0..255, or
// 0x80000000 | signal) after `lastMessage` as its last other line.
struct BuildOutcome {
  std::string text;
  bool isError = false;
};
BuildOutcome buildOutcome(int32_t exitCode, const std::string& lastMessage);

// The same for a supervisor's record, whose script may not have started at
// all ("Cannot start build_game.sh: ...").
struct BuildRecord;
BuildOutcome recordedOutcome(const BuildRecord& record, const std::string& lastMessage);

}  // namespace launcher
