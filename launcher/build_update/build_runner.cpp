// The build script's start, its progress and its outcome.
#include "build_update/build_runner.h"

#include <vector>

#include "process/child_process.h"
#include "settings/install_layout.h"
#include "state/launcher_state.h"

const char* buildPaceValue(BuildPace pace) { return pace == BuildPace::Fast ? "fast" : "background"; }

void startGameBuild(LauncherState& state, BuildPace pace) {
  const std::vector<std::string> args = {"--pace", buildPaceValue(pace)};
  BuildRun& run = state.build;
  run.process = nullptr;
  run.stepText.clear();
  run.progress = 0.0f;
  run.lastReadTime = 0.0;
  run.outputFile = buildOutputFile();
  run.reader.reset();
  run.stepText = "Starting";

  std::string error;
  ChildProcess* child = startLoggedProcess(buildScriptFile().string(), args, launcherFolder(), run.outputFile, error);
  if (!child) {
    state.statusText = error;
    state.statusIsError = true;
    return;
  }
  run.process = child;
  state.statusText.clear();
  state.statusIsError = false;
}

BuildOutcome buildOutcome(int32_t exitCode, const std::string& lastMessage) {
  switch (exitCode) {
    case 0:
      return {"The game is built. Press Play.", false};
    case 11:
      return {"The game files are not set up yet: use Change game disc first.", true};
    case 10:
    case 13:
      return {lastMessage.empty() ? "The build tools are missing. Run quillon-build in a terminal." : lastMessage,
              true};
    default:
      return {"Building failed: " + (lastMessage.empty() ? std::string("see build_log.txt") : lastMessage), true};
  }
}

void pollGameBuild(LauncherState& state, double now) {
  BuildRun& run = state.build;
  if (!run.process) return;
  int32_t exitCode = 0;
  const bool running = pollProcess(run.process, exitCode);
  // The read that sees the end ignores the interval, so the outcome always
  // comes from the complete output.
  if (running && now - run.lastReadTime < kBuildReadInterval) return;

  run.lastReadTime = now;
  const BuildOutputSummary output = run.reader.read(run.outputFile);
  if (output.hasStep) run.stepText = output.step;
  if (output.hasProgress) run.progress = output.fraction;
  if (running) return;

  closeProcess(run.process);
  run.process = nullptr;
  const BuildOutcome outcome = buildOutcome(exitCode, output.lastMessage);
  state.statusText = outcome.text;
  state.statusIsError = outcome.isError;
  if (!outcome.isError) state.focusRequest = true;
}
