// The build followed across launcher restarts: the supervisor's record, the
// start time that tells one process from a later one with the same pid, and
// the probe (standing in for the launcher in a temporary launcher folder)
// starting a build, quitting, and a later one following it to its outcome.
#include "build_update/build_supervisor.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "process/child_process.h"
#include "support/programs.h"
#include "support/temp_folder.h"

using namespace launcher;

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::TempFolder;
using testing_support::writeFile;

namespace {

bool waitUntil(const std::function<bool()>& done, double seconds = 30) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// ---------------------------------------------------------------------------
// The record

TEST(BuildRecord, WrittenWholeAndReadBack) {
  TempFolder dir;
  const fs::path file = dir / "build_status.txt";
  BuildRecord running;
  running.scriptPid = 4242;
  running.scriptStart = 123456789012ull;
  running.supervisorPid = 4241;
  running.supervisorStart = 123456789000ull;
  ASSERT_TRUE(writeBuildRecord(file, running));
  EXPECT_EQ(readBuildRecord(file), running);

  BuildRecord ended = running;
  ended.ended = true;
  ended.exitCode = static_cast<int32_t>(0x8000000Bu);
  ended.reported = true;
  ASSERT_TRUE(writeBuildRecord(file, ended));
  EXPECT_EQ(readBuildRecord(file), ended);
  EXPECT_FALSE(fs::exists(dir / "build_status.txt.part")) << "nothing left beside it";

  // Found by the fuzzer: an outcome in a record that still runs is no outcome.
  writeFile(file, "state = running\nsupervisor_pid = 4241\nsupervisor_start = 123450\nexit_code = 2\nreported = 1\n");
  const std::optional<BuildRecord> stillRunning = readBuildRecord(file);
  ASSERT_TRUE(stillRunning.has_value());
  EXPECT_EQ(stillRunning->exitCode, 0);
  EXPECT_FALSE(stillRunning->reported);
}

TEST(BuildRecord, WhatDoesNotReadIsNoRecord) {
  const char* const kBad[] = {
      "",
      "state = running\n",  // no supervisor to check
      "state = later\nsupervisor_pid = 10\nsupervisor_start = 5\n",
      "state = running\nsupervisor_pid = ten\nsupervisor_start = 5\n",
      "state = running\nsupervisor_pid = 10\nsupervisor_start = 0\n",
      "state = running\nsupervisor_pid = -4\nsupervisor_start = 5\n",
      "state = running\nsupervisor_pid = 10\nsupervisor_start = -5\n",
      "supervisor_pid = 10\nsupervisor_start = 5\n",
  };
  TempFolder dir;
  for (const char* text : kBad) {
    SCOPED_TRACE(text);
    writeFile(dir / "build_status.txt", text);
    EXPECT_FALSE(readBuildRecord(dir / "build_status.txt").has_value());
  }
  EXPECT_FALSE(readBuildRecord(dir / "missing.txt").has_value());
  fs::create_directories(dir / "a folder");
  EXPECT_FALSE(readBuildRecord(dir / "a folder").has_value());
}

// A pid counts only together with its start time.
TEST(ProcessStartTime, NamesOneProcessForGood) {
  const uint64_t ours = processStartTime(::getpid());
  EXPECT_GT(ours, 0u);
  EXPECT_EQ(processStartTime(::getpid()), ours);
  EXPECT_EQ(processStartTime(0), 0u);
  EXPECT_EQ(processStartTime(-1), 0u);

  const pid_t child = ::fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  ASSERT_TRUE(waitUntil([&] { return processStartTime(child) == 0; })) << "an ended child (a zombie) does not run";
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(processStartTime(child), 0u) << "nor does one that is gone";

  BuildRecord record;
  record.supervisorPid = ::getpid();
  record.supervisorStart = ours;
  EXPECT_TRUE(supervisorRuns(record));
  record.supervisorStart = ours + 1;  // the same pid, another process
  EXPECT_FALSE(supervisorRuns(record));
}

// ---------------------------------------------------------------------------
// Launchers coming and going around one build

// A launcher folder with the probe as its program and a build script.
struct LauncherFolder {
  TempFolder dir;
  fs::path probe = dir / "QuillonLauncher";
  fs::path output = dir / "build_output.txt";
  fs::path status = dir / "build_status.txt";
  fs::path go = dir / "go";

  LauncherFolder() { fs::copy_file(QLN_BUILD_PROBE, probe); }

  void script(const std::string& body) {
    writeFile(dir / "build_game.sh", "#!/bin/sh\n" + body);
    fs::permissions(dir / "build_game.sh", fs::perms::owner_all);
  }
  std::string run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {probe.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const testing_support::ProgramRun r = runProgram(argv, {{"QLN_BUILD_MARK=from the launcher"}, "", false});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  bool recordSays(const char* state) {
    return waitUntil([&] { return readFile(status).find(std::string("state = ") + state) != std::string::npos; });
  }
};

// The script waits for the go file, so the build runs for as long as the test needs.
std::string waitingScript(const LauncherFolder& f, const std::string& ending) {
  return "echo $$ >> '" + (f.dir / "runs").string() + "'\n"
         "echo 'STEP Compiling'\necho 'PROGRESS 40'\n"
         "while [ ! -e '" + f.go.string() + "' ]; do sleep 0.02; done\n" + ending;
}

TEST(BuildAcrossRestarts, ALaterLauncherFollowsTheBuildToItsOutcome) {
  LauncherFolder f;
  f.script(waitingScript(f, "echo '  error: out of disk space  '\nexit 2\n"));
  EXPECT_NE(f.run({"start", "fast"}).find("started: building=1 followed=0 step=Starting"), std::string::npos);
  ASSERT_TRUE(f.recordSays("running"));
  ASSERT_TRUE(waitUntil([&] { return readFile(f.output).find("PROGRESS 40") != std::string::npos; }));

  // A second build is refused: the running one is followed, its output kept.
  EXPECT_NE(f.run({"start", "background"}).find("started: building=1 followed=1"), std::string::npos);
  EXPECT_EQ(readFile(f.output), "STEP Compiling\nPROGRESS 40\n");
  const std::string runs = readFile(f.dir / "runs");
  EXPECT_EQ(runs.find('\n'), runs.size() - 1) << "one script run: " << runs;

  // A restarted launcher shows BUILDING with the step and percentage, and
  // waits for the end however long it takes.
  std::future<std::string> follow = std::async(std::launch::async, [&] { return f.run({"follow"}); });
  EXPECT_EQ(follow.wait_for(std::chrono::milliseconds(1500)), std::future_status::timeout);
  writeFile(f.go, "");
  const std::string seen = follow.get();
  EXPECT_NE(seen.find("found: building=1 followed=1 step=Starting percent=0 status= error=0"), std::string::npos)
      << seen;
  EXPECT_NE(seen.find("running: building=1 followed=1 step=Compiling percent=40"), std::string::npos) << seen;
  EXPECT_NE(seen.find("ended: building=0 followed=0 step=Compiling percent=40 "
                      "status=Building failed: error: out of disk space error=1"),
            std::string::npos)
      << seen;

  // The outcome is the script's own exit status, kept in the record and shown once.
  const std::optional<BuildRecord> record = readBuildRecord(f.status);
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(record->ended);
  EXPECT_EQ(record->exitCode, 2);
  EXPECT_TRUE(record->reported);
  EXPECT_NE(f.run({"follow"}).find("found: building=0 followed=0 step= percent=0 status= error=0"), std::string::npos);
}

TEST(BuildAcrossRestarts, AnOutcomeNobodyWatchedIsShownAtTheNextStart) {
  struct Case {
    const char* name;
    const char* script;  // null: build_game.sh cannot be started
    const char* status;
    int error;
  };
  const Case cases[] = {
      {"success", "echo 'STEP Linking'\necho 'PROGRESS 100'\nexit 0\n", "The game is built. Press Play.", 0},
      {"tools missing", "echo 'compiler missing'\nexit 10\n", "compiler missing", 1},
      {"killed", "echo 'ld: killed'\nkill -9 $$\n", "Building failed: ld: killed", 1},
      {"no execute permission", nullptr, "Cannot start build_game.sh: Permission denied", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherFolder f;
    f.script(c.script ? c.script : "exit 0\n");
    if (!c.script) fs::permissions(f.dir / "build_game.sh", fs::perms::owner_read | fs::perms::owner_write);
    f.run({"start", "fast"});
    ASSERT_TRUE(f.recordSays("ended"));
    const std::string expected =
        std::string("status=") + c.status + " error=" + std::to_string(c.error) + "\n";
    const std::string first = f.run({"follow"});
    EXPECT_NE(first.find("found: building=0"), std::string::npos) << first;
    EXPECT_NE(first.find(expected), std::string::npos) << first;
    EXPECT_NE(f.run({"follow"}).find("status= error=0"), std::string::npos) << "shown once";
  }
}

// A record naming a process that runs, but was started at another time (the
// pid was reused), is no build: a new one starts.
TEST(BuildAcrossRestarts, AReusedPidNeverCounts) {
  LauncherFolder f;
  f.script("echo 'STEP Fresh'\nexit 0\n");
  BuildRecord stale;
  stale.scriptPid = ::getpid();
  stale.scriptStart = processStartTime(::getpid()) + 7;
  stale.supervisorPid = ::getpid();
  stale.supervisorStart = processStartTime(::getpid()) + 7;
  ASSERT_TRUE(writeBuildRecord(f.status, stale));
  EXPECT_NE(f.run({"follow"}).find("found: building=0 followed=0 step= percent=0 status= error=0"),
            std::string::npos);
  EXPECT_NE(f.run({"start", "fast"}).find("started: building=1 followed=0"), std::string::npos);
  ASSERT_TRUE(f.recordSays("ended"));
  EXPECT_EQ(readFile(f.output), "STEP Fresh\n");
}

// What the script is given stays what it always was: its arguments, the
// launcher folder, no input, both streams into build_output.txt, the
// launcher's environment, and a session of its own (the supervisor's, not the
// launcher's), so it outlives the launcher.
TEST(BuildAcrossRestarts, TheScriptGetsWhatTheLauncherGaveIt) {
  LauncherFolder f;
  f.script("echo \"args=$*\"\necho \"cwd=$(pwd)\"\necho \"stdin=$(readlink /proc/$$/fd/0)\"\n"
           "echo \"mark=$QLN_BUILD_MARK\"\necho \"sid=$(cut -d' ' -f6 /proc/$$/stat)\"\necho 'to stderr' >&2\n");
  f.run({"start", "background"});
  ASSERT_TRUE(f.recordSays("ended"));
  const std::optional<BuildRecord> record = readBuildRecord(f.status);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->exitCode, 0);
  EXPECT_GT(record->scriptPid, 0);
  EXPECT_NE(record->scriptPid, record->supervisorPid);
  const std::string output = readFile(f.output);
  EXPECT_EQ(output, "args=--pace background\ncwd=" + fs::canonical(f.dir.path()).string() +
                        "\nstdin=/dev/null\nmark=from the launcher\nsid=" + std::to_string(record->supervisorPid) +
                        "\nto stderr\n");
}

}  // namespace
