// The one poll of the build and the disc setup.
#include "play/progress_runs.h"

#include <algorithm>
#include <string>

#include "build_update/build_runner.h"
#include "play/disc_setup.h"
#include "play/save_steps.h"
#include "state/launcher_state.h"

namespace launcher {

namespace {

// A run with the poll of its own kind, which reads its output through the
// run and, when the child has ended, handles the end.
struct FollowedRun {
  const ProgressRun& run;
  void (*poll)(LauncherState& state, double now);
};

}  // namespace

// Every run is polled in every turn, the build first.
bool pollProgressRuns(LauncherState& state, double now) {
  const FollowedRun runs[] = {{state.build.run, pollGameBuild}, {state.discSetup.run, pollDiscSetup}};
  bool changed = false;
  for (const FollowedRun& followed : runs) {
    const ProgressRun& run = followed.run;
    if (!run.running()) continue;
    const float progress = run.progress;
    const std::string step = run.stepText;
    followed.poll(state, now);
    if (!run.running() || run.progress != progress || run.stepText != step) changed = true;
  }
  if (pollSaveJobs(state)) changed = true;
  return changed;
}

std::optional<double> nextProgressRead(const LauncherState& state) {
  std::optional<double> next;
  for (const ProgressRun* run : {&state.build.run, &state.discSetup.run}) {
    if (run->running()) next = next ? std::min(*next, run->nextRead()) : run->nextRead();
  }
  return next;
}

}  // namespace launcher
