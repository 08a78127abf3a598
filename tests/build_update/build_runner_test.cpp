// The build runner with real build scripts: progress while the script runs,
// the final read when it ends, and the status text for each way it can end.
#include "build_update/build_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "process/child_process.h"
#include "state/launcher_state.h"
#include "support/temp_folder.h"

using namespace launcher;

namespace fs = std::filesystem;
using testing_support::TempFolder;

namespace {

// The owner's execute bit lets the script be started directly; the #!/bin/sh line picks the shell.
fs::path writeScript(const fs::path& dir, const std::string& body) {
  const fs::path script = dir / "build_game.sh";
  std::ofstream(script) << "#!/bin/sh\n" << body;
  fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  return script;
}

// Starts the script as the build and polls it with a clock that advances by
// `step` seconds per frame until the build has ended.
void runBuild(LauncherState& state, const fs::path& dir, const std::string& body, double step) {
  // The output file and the "Starting" step are set as the launcher does before the script prints
  // anything. Both of the script's streams go to build_output.txt.
  const fs::path script = writeScript(dir, body);
  state.build.run.outputFile = dir / "build_output.txt";
  state.build.run.stepText = "Starting";
  Started started = startLoggedProcess(script.string(), {"--pace", "fast"}, dir, state.build.run.outputFile);
  ASSERT_TRUE(started) << started.error;
  state.build.run.child = std::move(started.child);
  double now = 0.0;
  // The wall-clock deadline ends the loop if a script hangs, and the assertion after the loop then
  // fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (state.build.run.running() && std::chrono::steady_clock::now() < deadline) {
    // Only this simulated clock drives pollGameBuild's re-read timing. A step of 0 never moves it
    // forward.
    now += step;
    pollGameBuild(state, now);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(state.build.run.running()) << "the build never ended";
}

// One way a build can end, with the status text and error flag that must follow.
struct OutcomeCase {
  const char* name;
  const char* script;
  const char* status;
  bool isError;
};

// The expected text depends on the exit status and the message lines. Exit 0 means success. Exits
// 10 and 13 show the message, or a fixed text if there is none. Exit 11 ignores any message. Other
// exits, and signals, show "Building failed:" with the trimmed message, or a pointer to
// build_log.txt when only STEP and PROGRESS lines were printed.
const OutcomeCase kOutcomes[] = {
    {"success", "echo 'STEP Compiling'\necho 'PROGRESS 100'\nexit 0\n", "The game is built. Press Play.", false},
    {"failure with a reason",
     "echo 'STEP Compiling'\necho '  error: out of disk space  '\necho 'PROGRESS 55'\nexit 2\n",
     "Building failed: error: out of disk space", true},
    {"failure without a reason", "echo 'STEP Compiling'\necho 'PROGRESS 55'\nexit 2\n",
     "Building failed: see build_log.txt", true},
    {"tools missing, no reason", "exit 13\n", "The build tools are missing. Run quillon-build in a terminal.", true},
    {"tools missing with a reason", "echo 'compiler missing'\nexit 10\n", "compiler missing", true},
    {"game files not set up", "echo 'whatever it says'\nexit 11\n",
     "The game files are not set up yet: use Change game disc first.", true},
    {"killed by a signal", "echo 'STEP Linking'\necho 'ld: killed'\nkill -9 $$\n", "Building failed: ld: killed",
     true},
    {"standard error goes to the same file", "echo 'to stderr' >&2\nexit 1\n", "Building failed: to stderr", true},
};

TEST(BuildRunner, StatusTextFollowsTheExitStatus) {
  for (const OutcomeCase& c : kOutcomes) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    LauncherState state;
    // focusRequest starts false, so a true value afterwards proves that the successful build set
    // it.
    state.focusRequest = false;
    runBuild(state, dir.path(), c.script, 1.0);
    EXPECT_EQ(state.statusText, c.status);
    EXPECT_EQ(state.statusIsError, c.isError);
    EXPECT_EQ(state.focusRequest, !c.isError) << "focus returns to the main button after a good build";
  }
}

TEST(BuildRunner, OutcomeTable) {
  // The cast gives a negative exit code outside the special ones; with an empty message it falls
  // to the general failure text.
  EXPECT_EQ(buildOutcome(static_cast<int32_t>(0x8000000Bu), "").text, "Building failed: see build_log.txt");
  EXPECT_EQ(buildOutcome(13, "compiler missing").text, "compiler missing");
  EXPECT_EQ(buildOutcome(11, "anything").text, "The game files are not set up yet: use Change game disc first.");
  EXPECT_FALSE(buildOutcome(0, "anything").isError);
}

TEST(BuildRunner, ProgressIsReadWhileTheBuildRuns) {
  TempFolder dir;
  LauncherState state;
  const fs::path go = dir.path() / "go";
  const std::string script = "echo 'STEP Compiling'\necho 'PROGRESS 40'\necho 'PROGRESS 55'\n"
                             "while [ ! -e '" + go.string() + "' ]; do sleep 0.01; done\nexit 0\n";
  writeScript(dir.path(), script);
  state.build.run.outputFile = dir.path() / "build_output.txt";
  Started started = startLoggedProcess((dir.path() / "build_game.sh").string(), {"--pace", "background"},
                                       dir.path(), state.build.run.outputFile);
  ASSERT_TRUE(started) << started.error;
  state.build.run.child = std::move(started.child);
  double now = 1.0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polling stops once the second PROGRESS line (0.55) has been read, while the script still waits
  // for the go file.
  while (state.build.run.progress < 0.55f && std::chrono::steady_clock::now() < deadline) {
    pollGameBuild(state, now += 0.31);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(state.build.run.stepText, "Compiling");
  EXPECT_FLOAT_EQ(state.build.run.progress, 0.55f);
  EXPECT_TRUE(state.build.run.running()) << "still running";

  // Creating the go file ends the script's wait loop, and it exits 0.
  std::ofstream(go) << "";
  while (state.build.run.running() && std::chrono::steady_clock::now() < deadline) {
    pollGameBuild(state, now += 0.31);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(state.statusText, "The game is built. Press Play.");
}

// The clock never moves past the re-read interval, so only the read that sees
// the end can pick up the last lines.
TEST(BuildRunner, BuildEndingBetweenTwoReadsIsReadOnceMore) {
  TempFolder dir;
  LauncherState state;
  // The 0.2 s sleep makes the lines appear after polling has started, so they can arrive only
  // through the read made when the end is seen.
  runBuild(state, dir.path(), "sleep 0.2\necho 'STEP Final step'\necho 'PROGRESS 97'\necho 'last words'\nexit 3\n",
           0.0);
  EXPECT_EQ(state.build.run.stepText, "Final step");
  EXPECT_FLOAT_EQ(state.build.run.progress, 0.97f);
  EXPECT_EQ(state.statusText, "Building failed: last words");
}

// The build's supervisor starts the script and records why it could not; the
// start error reaches the status a few frames later, as the build's outcome.
TEST(BuildRunner, MissingScriptShowsTheStartError) {
  // The launcher folder of this test program holds no build_game.sh.
  LauncherState state;
  // The supervisor is the probe program, and its folder holds no build_game.sh. The supervisor
  // starts, but the script cannot.
  state.build.supervisor = QLN_BUILD_PROBE;
  startGameBuild(state, BuildPace::Fast);
  // startGameBuild succeeds because the supervisor itself started; the script's start error
  // arrives later through polling.
  ASSERT_TRUE(state.build.run.running()) << state.statusText;
  EXPECT_EQ(state.build.run.stepText, "Starting");
  double now = 0.0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (state.build.run.running() && std::chrono::steady_clock::now() < deadline) {
    pollGameBuild(state, now += 1.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(state.build.run.running());
  EXPECT_TRUE(state.statusIsError);
  EXPECT_EQ(state.statusText, "Cannot start build_game.sh: No such file or directory");
}

// Without even a supervisor to run, the start fails at once.
TEST(BuildRunner, NoSupervisorIsAStartError) {
  LauncherState state;
  // No supervisor program exists, so startGameBuild fails before any build runs. The error names
  // only the file name of the path.
  state.build.supervisor = "/nonexistent/QuillonLauncher";
  startGameBuild(state, BuildPace::Fast);
  EXPECT_FALSE(state.build.run.running());
  EXPECT_TRUE(state.statusIsError);
  EXPECT_EQ(state.statusText, "Cannot start QuillonLauncher: No such file or directory");
}

}  // namespace
