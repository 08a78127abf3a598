// The build script's start, its progress and its outcome.
#include "build_update/build_runner.h"

#include <cstring>
#include <optional>
#include <vector>

#include "build_update/build_supervisor.h"
#include "process/child_process.h"
#include "settings/install_layout.h"
#include "state/launcher_state.h"
#include "base/translate.h"

namespace launcher {

const char* buildPaceValue(BuildPace pace) { return pace == BuildPace::Fast ? "fast" : "background"; }

namespace {

void resetRun(BuildRun& build) {
  build.followed = false;
  build.supervisorStart = 0;
  build.run.restart(buildOutputFile(), "Starting", kBuildReadInterval);
}

// The supervisor is not our child: we only hold its pid, never wait for it.
void followBuild(BuildRun& build, const BuildRecord& record) {
  resetRun(build);
  build.run.child = ChildProcess::following(record.supervisorPid);
  build.followed = true;
  build.supervisorStart = record.supervisorStart;
}

// A build that another launcher started and that still runs, by its record.
std::optional<BuildRecord> runningBuild() {
  const std::optional<BuildRecord> record = readBuildRecord(buildStatusFileFor(buildOutputFile()));
  if (!record || record->ended || !supervisorRuns(*record)) return std::nullopt;
  return record;
}

std::filesystem::path supervisorProgram(const BuildRun& run) {
  if (!run.supervisor.empty()) return run.supervisor;
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}

}  // namespace

// A build that still runs (started by a launcher before us, or by another one
// beside us) is followed instead: a second build would empty its output file
// and run beside it.
void startGameBuild(LauncherState& state, BuildPace pace) {
  BuildRun& build = state.build;
  if (build.run.running() || state.discSetup.run.running()) return;  // the game files are still being copied
  if (const std::optional<BuildRecord> running = runningBuild()) {
    followBuild(build, *running);
    return;
  }
  resetRun(build);
  const std::filesystem::path& output = build.run.outputFile;
  const std::vector<std::string> args = {kSuperviseBuildArgument, buildStatusFileFor(output).string(),
                                         buildScriptFile().string(), "--pace", buildPaceValue(pace)};
  Started started = startLoggedProcess(supervisorProgram(build).string(), args, launcherFolder(), output);
  if (!started) {
    state.statusText = started.error;
    state.statusIsError = true;
    return;
  }
  build.run.child = std::move(started.child);
  build.supervisorStart = processStartTime(build.run.child.pid());
  state.statusText.clear();
  state.statusIsError = false;
}

void followRunningBuild(LauncherState& state) {
  if (state.build.run.running()) return;
  const std::filesystem::path statusFile = buildStatusFileFor(buildOutputFile());
  std::optional<BuildRecord> record = readBuildRecord(statusFile);
  if (!record) return;
  if (!record->ended) {
    if (supervisorRuns(*record)) followBuild(state.build, *record);
    return;
  }
  if (record->reported) return;
  // It ended while no launcher watched: its outcome is news.
  const ProgressSummary output = readWholeProgressFile(buildOutputFile());
  const BuildOutcome outcome = recordedOutcome(*record, output.lastMessage);
  state.statusText = outcome.text;
  state.statusIsError = outcome.isError;
  if (!outcome.isError) state.focusRequest = true;
  record->reported = true;
  writeBuildRecord(statusFile, *record);
}

BuildOutcome recordedOutcome(const BuildRecord& record, const std::string& lastMessage) {
  if (record.startError != 0) {
    return {trf("Cannot start %s: %s", buildScriptFile().filename().c_str(), std::strerror(record.startError)), true};
  }
  return buildOutcome(record.exitCode, lastMessage);
}

BuildOutcome buildOutcome(int32_t exitCode, const std::string& lastMessage) {
  switch (exitCode) {
    case 0:
      return {tr("The game is built. Press Play."), false};
    case 11:
      return {tr("The game files are not set up yet: use Change game disc first."), true};
    case 10:
    case 13:
      return {lastMessage.empty() ? tr("The build tools are missing. Run quillon-build in a terminal.") : lastMessage,
              true};
    default:
      // TRANSLATORS: %s is the build script's last message, or "see build_log.txt".
      return {trf("Building failed: %s", lastMessage.empty() ? tr("see build_log.txt") : lastMessage.c_str()), true};

  }
}

namespace {

// True while the build runs. Our own supervisor is polled as our child; a
// followed one is looked for by its pid and start time.
bool buildRuns(BuildRun& build, int32_t& supervisorExit) {
  if (!build.followed) return build.run.child.poll(supervisorExit);
  return build.supervisorStart != 0 && processStartTime(build.run.child.pid()) == build.supervisorStart;
}

// The outcome of an ended build: from its supervisor's record when there is
// one for this supervisor (and the record is then marked as shown). Without
// one, our own child's exit status stands for it; a followed build that left
// no record ended in a way nobody saw, which counts as a failure.
BuildOutcome endedBuildOutcome(const BuildRun& build, int32_t supervisorExit, const std::string& lastMessage) {
  const std::filesystem::path statusFile = buildStatusFileFor(build.run.outputFile);
  std::optional<BuildRecord> record = readBuildRecord(statusFile);
  if (record && record->ended && record->supervisorPid == build.run.child.pid() &&
      (build.supervisorStart == 0 || record->supervisorStart == build.supervisorStart)) {
    record->reported = true;
    writeBuildRecord(statusFile, *record);
    return recordedOutcome(*record, lastMessage);
  }
  return buildOutcome(build.followed ? -1 : supervisorExit, lastMessage);
}

}  // namespace

void pollGameBuild(LauncherState& state, double now) {
  BuildRun& build = state.build;
  if (!build.run.running()) return;
  int32_t exitCode = 0;
  const bool running = buildRuns(build, exitCode);
  ProgressSummary output;
  if (!build.run.readWhenDue(now, !running, output) || running) return;

  const BuildOutcome outcome = endedBuildOutcome(build, exitCode, output.lastMessage);
  build.run.child.close();
  build.followed = false;
  state.statusText = outcome.text;
  state.statusIsError = outcome.isError;
  if (!outcome.isError) state.focusRequest = true;
}

}  // namespace launcher
