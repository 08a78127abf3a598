// Stands in for the launcher program in the build-supervisor tests: copied into
// a temporary launcher folder beside a build_game.sh, it is also the build's
// supervisor there (the launcher's own helper mode). Commands:
//   start <fast|background>  press a build button (startGameBuild) and quit at
//                            once, as a launcher closed mid-build
//   follow                   start up as the launcher does (followRunningBuild)
//                            and poll the build it found until it ends
// Each prints what the home screen would show: building, step, percent, status.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "build_update/build_runner.h"
#include "build_update/build_supervisor.h"
#include "process/child_process.h"
#include "state/launcher_state.h"

using namespace launcher;

namespace {

void print(const char* when, const LauncherState& state) {
  std::printf("%s: building=%d followed=%d step=%s percent=%d status=%s error=%d\n", when,
              state.build.run.running(), state.build.followed, state.build.run.stepText.c_str(),
              static_cast<int>(state.build.run.progress * 100 + 0.5f), state.statusText.c_str(), state.statusIsError);
  std::fflush(stdout);
}

// Polls with a clock that steps past the re-read interval each turn.
void followToTheEnd(LauncherState& state) {
  double now = 1.0;
  bool shownRunning = false;
  while (state.build.run.running()) {
    pollGameBuild(state, now += kBuildReadInterval + 0.01);
    if (state.build.run.running() && !shownRunning && state.build.run.progress > 0.0f) {
      print("running", state);
      shownRunning = true;
    }
    usleep(10000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == kSuperviseBuildArgument) {
    return runBuildSupervisor(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  LauncherState state;
  if (args.size() == 2 && args[0] == "start") {
    startGameBuild(state, args[1] == "fast" ? BuildPace::Fast : BuildPace::Background);
    print("started", state);
    // Quit without waiting, leaving the supervisor to whoever comes next, as a
    // launcher's exit does.
    state.build.run.child.detach();
    return 0;
  }
  if (args.size() == 1 && args[0] == "follow") {
    followRunningBuild(state);
    print("found", state);
    followToTheEnd(state);
    print("ended", state);
    return 0;
  }
  std::fprintf(stderr, "usage: build_probe start <fast|background> | follow\n");
  return 2;
}
