// The process runner against real children: the stand-in game (standins/game)
// writes to both streams, records what it was given (argv, folder,
// session, stdin, descriptors, environment) and ends with a chosen code or
// signal. The log, our own standard output and the exit codes are checked as
// the launcher's main loop would meet them.
#include "process/child_process.h"

#include "process/desktop.h"
#include "process_test_support.h"
#include "support/programs.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace launcher;

extern char** environ;

namespace {

namespace fs = std::filesystem;
using process_testing::currentDirectory;
using process_testing::DescriptorCapture;
using process_testing::ScopedEnv;
using process_testing::valuesOf;
using process_testing::waitForEnd;
using process_testing::waitForFile;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::valueOf;
using testing_support::writeFile;

const std::string kStandin = QLN_STANDIN_GAME;

// The stand-in copied into `folder` under `name` with the given mode, as a
// game, a build script or a downloaded setup would lie there.
fs::path placeStandin(const fs::path& folder, const std::string& name, mode_t mode = 0755) {
  fs::create_directories(folder);
  const fs::path program = folder / name;
  fs::copy_file(kStandin, program, fs::copy_options::overwrite_existing);
  ::chmod(program.c_str(), mode);
  return program;
}

// "line 1\n" to "line N\n": what the stand-in's lines:N writes across both streams.
std::string numberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

std::string startError(const std::string& name, int code) {
  return "Cannot start " + name + ": " + std::strerror(code);
}

// Runs fn in a forked copy of this process and returns its exit status, or
// -1 when it did not exit normally (killed by a signal, for instance).
template <typename Fn>
int exitStatusInChild(Fn fn) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(fn());
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// ---------------------------------------------------------------------------
// launcher::startProcess: the log, the echo, what the child is given

TEST(StartProcess, LogAndEchoHoldBothStreamsInTheOrderWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> actions;
    std::string expected;
  };
  const Case cases[] = {
      {"a few lines, both streams", {"out:one", "err:two", "out:three", "err:four", "rawout:five"},
       "one\ntwo\nthree\nfour\nfive"},
      // Far more than the pipe holds and the pump reads at once: every block
      // boundary must keep the bytes and their order.
      {"many lines, alternating streams", {"lines:30000"}, numberedLines(30000)},
  };
  for (const Case& c : cases) {
    for (const bool echo : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (echo ? ", echo on" : ", echo off"));
      TempFolder dir;
      const fs::path log = dir / "run_log.txt";
      std::vector<std::string> argv{kStandin};
      argv.insert(argv.end(), c.actions.begin(), c.actions.end());

      std::string error;
      std::string echoed;
      int64_t code = -2;
      {
        DescriptorCapture capture(STDOUT_FILENO, dir / "our_stdout.txt");
        Started started = launcher::startProcess(kStandin, argv, {}, log, echo);
        error = started.error;
        if (started) {
          code = waitForEnd(started.child);
          started.child.close();
        }
        echoed = capture.text();
      }
      ASSERT_TRUE(error.empty()) << error;
      EXPECT_EQ(code, 0);
      EXPECT_EQ(readFile(log), c.expected);
      EXPECT_EQ(echoed, echo ? c.expected : "");
    }
  }
}

TEST(StartProcess, ChildGetsTheGivenArgvFolderAndNullInput) {
  TempFolder dir;
  const std::string ourFolder = currentDirectory();
  struct Case {
    const char* name;
    fs::path workingDirectory;
    std::string expectedFolder;
  };
  const Case cases[] = {
      {"a folder given", dir / "game folder", (dir / "game folder").string()},
      {"no folder given", "", ourFolder},
      {"a folder that cannot be entered", dir / "missing", ourFolder},
  };
  fs::create_directories(dir / "game folder");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path record = dir / "record.txt";
    fs::remove(record);
    // argv[0] is ours to choose; blanks, quotes and "$" reach the child untouched.
    const std::vector<std::string> argv{"custom argv0", "two words", "", "it's $HOME", "record:" + record.string()};
    Started started = launcher::startProcess(kStandin, argv, c.workingDirectory, dir / "run_log.txt", false);
    ASSERT_TRUE(started) << started.error;
    ChildProcess& child = started.child;
    EXPECT_EQ(currentDirectory(), ourFolder) << "our own folder must be restored";
    char pipeName[64] = {};
    ::readlink(("/proc/self/fd/" + std::to_string(child.pipeFd())).c_str(), pipeName, sizeof pipeName - 1);
    EXPECT_EQ(waitForEnd(child), 0);
    child.close();

    const std::string lines = readFile(record);
    EXPECT_EQ(valuesOf(lines, "arg"), argv);
    EXPECT_EQ(valueOf(lines, "cwd"), c.expectedFolder);
    EXPECT_EQ(valueOf(lines, "stdin"), "/dev/null");
    // The pipe reaches the child only as its descriptors 1 and 2.
    for (const std::string& fd : valuesOf(lines, "fd")) EXPECT_NE(fd, pipeName) << "the output pipe leaked";
  }
}

TEST(StartProcess, ExitCodesAsTheMainLoopSeesThem) {
  struct Case {
    const char* name;
    std::string action;
    uint32_t expected;
  };
  const Case cases[] = {
      {"exit 0", "exit:0", 0},
      {"exit 3", "exit:3", 3},
      {"exit 255", "exit:255", 255},
      {"killed by signal 9", "signal:9", 0x80000009u},
      {"segmentation fault", "signal:11", 0x8000000Bu},
      {"terminated", "signal:15", 0x8000000Fu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    Started started = launcher::startProcess(kStandin, {kStandin, "out:bye", c.action}, {}, dir / "run_log.txt", false);
    ASSERT_TRUE(started) << started.error;
    EXPECT_EQ(waitForEnd(started.child), static_cast<int64_t>(c.expected));
    // Once reaped, the handle keeps answering with the same code.
    int32_t again = 0;
    EXPECT_FALSE(started.child.poll(again));
    EXPECT_EQ(static_cast<uint32_t>(again), c.expected);
    started.child.close();
  }
}

// The pump keeps the pipe open for as long as anyone writes to it: a game
// that leaves a background process holding its output is fully logged.
TEST(StartProcess, ClosingWaitsForABackgroundProcessThatKeepsTheOutput) {
  TempFolder dir;
  Started started = launcher::startProcess(kStandin, {kStandin, "out:game", "background:700", "exit:0"}, {},
                                           dir / "run_log.txt", false);
  ASSERT_TRUE(started) << started.error;
  EXPECT_EQ(waitForEnd(started.child), 0);
  started.child.close();
  EXPECT_EQ(readFile(dir / "run_log.txt"), "game\ngrandchild done\n");
}

// A shell command as a game: its output and the moments of it are the test's.
ChildProcess startShell(const std::string& command, const fs::path& log) {
  Started started = launcher::startProcess("/bin/sh", {"sh", "-c", command}, {}, log, false);
  EXPECT_TRUE(started) << started.error;
  return std::move(started.child);
}

// A background line that waits for `go` (20 s at most, so that a launcher
// that waits for it fails the test instead of hanging), written to the output
// it inherited.
std::string lateLine(const fs::path& go, const std::string& text) {
  return "(i=0; while [ ! -e '" + go.string() + "' ] && [ $i -lt 2000 ]; do sleep 0.01; i=$((i+1)); done; echo '" +
         text + "') &";
}

bool logBecomes(const fs::path& log, const std::string& text) {
  return waitForFile(log, [&](const std::string& now) { return now == text; }, std::chrono::seconds(30));
}

// The game's own end is what the launcher waits for: releasing the handle of a
// game that left a process holding its output returns at once, and the pump
// goes on copying that process's output into the log until it closes.
TEST(StartProcess, ReleasingLeavesTheOutputToThePumpUntilItCloses) {
  TempFolder dir;
  const fs::path log = dir / "run_log.txt";
  ChildProcess child = startShell("echo game; " + lateLine(dir / "go", "helper done") + " exit 3", log);
  ASSERT_TRUE(child);
  EXPECT_EQ(waitForEnd(child), 3) << "the game's own exit code, while its output is still open";
  child.release();  // returns although the helper still holds the output
  // The game's own line reaches the log a moment after its exit; the helper's waits.
  EXPECT_TRUE(logBecomes(log, "game\n")) << readFile(log);
  writeFile(dir / "go", "");
  EXPECT_TRUE(logBecomes(log, "game\nhelper done\n")) << readFile(log);
  child.release();  // harmless on a handle already let go of
}

// A process left behind by the last game may still be writing when the next
// game starts: the new log is truncated and its late lines follow the new
// run's own, never overwriting them.
TEST(StartProcess, AnEarlierGamesLateOutputFollowsTheNewRunsLog) {
  TempFolder dir;
  const fs::path log = dir / "run_log.txt";
  ChildProcess first = startShell("echo 'the first game'; " + lateLine(dir / "go", "late") + " exit 0", log);
  ASSERT_TRUE(first);
  ASSERT_EQ(waitForEnd(first), 0);
  first.release();
  ASSERT_TRUE(logBecomes(log, "the first game\n")) << readFile(log);
  ChildProcess second = startShell(
      "echo two; while [ ! -e '" + (dir / "go2").string() + "' ]; do sleep 0.01; done; echo end", log);
  ASSERT_TRUE(second);
  ASSERT_TRUE(logBecomes(log, "two\n")) << readFile(log);
  writeFile(dir / "go", "");
  ASSERT_TRUE(logBecomes(log, "two\nlate\n")) << readFile(log);
  writeFile(dir / "go2", "");
  ASSERT_EQ(waitForEnd(second), 0);
  second.close();
  EXPECT_EQ(readFile(log), "two\nlate\nend\n");
}

// ---------------------------------------------------------------------------
// The handle owns its child: whoever holds it last lets go of it, once

// The numbers of the descriptors this process has open.
std::set<int> openDescriptors() {
  std::set<int> fds;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) fds.insert(std::stoi(entry.path().filename()));
  return fds;
}

// True once the open descriptors are `expected` again (10 s at most).
bool descriptorsBecome(const std::set<int>& expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (openDescriptors() != expected) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A handle moved along and assigned over another carries its child; the last
// one's destructor joins the pump (the log is complete the moment it returns)
// and closes the pipe and the log. The handle assigned over lets go of its own
// child first, with the same care.
TEST(ChildHandle, MovedAlongItIsClosedOnceByItsLastHolder) {
  TempFolder dir;
  const std::set<int> before = openDescriptors();
  {
    Started started = launcher::startProcess(kStandin, {kStandin, "lines:3"}, {}, dir / "moved.txt", false);
    ASSERT_TRUE(started) << started.error;
    ChildProcess moved = std::move(started.child);
    EXPECT_FALSE(started.child) << "the handle moved from holds nothing";
    EXPECT_EQ(waitForEnd(moved), 0);

    Started other = launcher::startProcess(kStandin, {kStandin, "lines:2"}, {}, dir / "other.txt", false);
    ASSERT_TRUE(other) << other.error;
    EXPECT_EQ(waitForEnd(other.child), 0);
    other.child = std::move(moved);
    EXPECT_EQ(readFile(dir / "other.txt"), numberedLines(2)) << "the child assigned over was closed";
    EXPECT_TRUE(other.child.pumped()) << "the moved child's pump is still held";
  }
  EXPECT_EQ(readFile(dir / "moved.txt"), numberedLines(3));
  EXPECT_EQ(openDescriptors(), before) << "a descriptor of a closed child is still open";
}

// A detached child runs on with its pump; the pump, left the last holder,
// closes the descriptors when the output closes.
TEST(ChildHandle, ADetachedPumpClosesItsDescriptorsWhenTheOutputCloses) {
  TempFolder dir;
  const fs::path log = dir / "run_log.txt";
  const std::set<int> before = openDescriptors();
  ChildProcess child = startShell("echo started; " + lateLine(dir / "go", "still logged") + " wait", log);
  ASSERT_TRUE(child);
  const pid_t pid = child.pid();
  ASSERT_TRUE(logBecomes(log, "started\n")) << readFile(log);
  child.detach();
  EXPECT_FALSE(child);
  EXPECT_NE(openDescriptors(), before) << "the pump still reads the output";
  writeFile(dir / "go", "");
  EXPECT_TRUE(logBecomes(log, "started\nstill logged\n")) << readFile(log);
  EXPECT_TRUE(descriptorsBecome(before)) << "the pump did not close the pipe and the log";
  EXPECT_EQ(waitForProcess(pid), 0) << "the shell is still our child to reap";
}

// A log that cannot be opened costs the log, never the game: the output is
// still drained (far more than a pipe holds) and echoed.
TEST(StartProcess, AnUnusableLogStillDrainsTheOutput) {
  TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "fifo_log").c_str(), 0644), 0);
  fs::create_directories(dir / "a folder");
  struct Case {
    const char* name;
    fs::path log;
    int reason;  // what the handle keeps for the status after the game
  };
  const Case cases[] = {
      {"folder of the log missing", dir / "missing" / "run_log.txt", ENOENT},
      {"a named pipe nobody reads", dir / "fifo_log", ENXIO},
      {"a folder where the log should be", dir / "a folder", EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    std::string echoed;
    int64_t code = -2;
    int logFd = -2;
    int logError = -1;
    {
      DescriptorCapture capture(STDOUT_FILENO, dir / "our_stdout.txt");
      Started started = launcher::startProcess(kStandin, {kStandin, "lines:20000"}, {}, c.log, true);
      error = started.error;
      if (started) {
        logFd = started.child.logFd();
        logError = started.child.logError();
        code = waitForEnd(started.child);
        started.child.close();
      }
      echoed = capture.text();
    }
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(logFd, -1);
    EXPECT_EQ(logError, c.reason) << std::strerror(logError);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(echoed, numberedLines(20000));
  }
}

// A launcher started with its output into a pipe that was closed since (a
// terminal gone, `| head`) must not die of SIGPIPE when the pump echoes.
TEST(StartProcess, EchoIntoAClosedStandardOutputDoesNotEndTheLauncher) {
  TempFolder dir;
  const fs::path log = dir / "run_log.txt";
  const int status = exitStatusInChild([&] {
    ::signal(SIGPIPE, SIG_DFL);
    int fds[2] = {-1, -1};
    if (::pipe(fds) != 0) return 10;
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    Started started = launcher::startProcess(kStandin, {kStandin, "lines:2000"}, {}, log, true);
    if (!started) return 11;
    int32_t code = 0;
    while (started.child.poll(code)) ::usleep(5000);
    started.child.close();
    return readFile(log) == numberedLines(2000) ? 0 : 12;
  });
  EXPECT_EQ(status, 0) << "-1: killed by a signal; 12: the log lost output";
}

// Without a thread for the pump nothing may start (a game whose output nobody
// drains would stop once the pipe is full), and nothing may crash. We take the
// threads away with RLIMIT_NPROC, which binds only a user without privileges.
TEST(StartProcess, NoThreadForThePumpStartsNothing) {
  TempFolder dir;
  fs::permissions(dir.path(), fs::perms::all);
  const fs::path log = dir / "run_log.txt";
  const fs::path record = dir / "record.txt";
  const std::string expected = std::string("Cannot start the output pump: ") + std::strerror(EAGAIN);
  const int status = exitStatusInChild([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
    const struct rlimit none {0, 0};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) return 11;
    const std::string before = currentDirectory();
    const Started started =
        launcher::startProcess(kStandin, {kStandin, "record:" + record.string()}, dir.path(), log, false);
    if (started) return 12;
    if (started.error != expected) return 13;
    if (currentDirectory() != before) return 14;
    return 0;
  });
  EXPECT_EQ(status, 0) << "12: started anyway; 13: another error text; 14: folder not restored";
  EXPECT_FALSE(fs::exists(log));
  EXPECT_FALSE(fs::exists(record));
}

// ---------------------------------------------------------------------------
// Failed starts, for every kind of start

TEST(FailedStart, ErrorTextNamesTheProgramAndTheSystemReason) {
  enum class Start { Game, Logged, Detached };
  TempFolder dir;
  const fs::path work = dir / "work";
  fs::create_directories(work);
  const fs::path notExecutable = placeStandin(dir.path(), "ps2EntryRunner", 0644);
  const fs::path script = dir / "build_game.sh";
  ASSERT_TRUE(writeFile(script, "echo no interpreter line\n"));
  ::chmod(script.c_str(), 0755);
  const fs::path lockedScript = placeStandin(dir / "locked", "build_game.sh", 0644);
  const fs::path goodScript = placeStandin(dir / "good", "build_game.sh");
  const fs::path onPathOnly = placeStandin(dir / "bin", "qln_on_path_only");
  ScopedEnv path("PATH", (dir / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));

  struct Case {
    const char* name;
    Start start;
    std::string program;
    fs::path log;
    std::string shownName;
    int code;
  };
  const Case cases[] = {
      {"missing game", Start::Game, (dir / "missing" / "ps2EntryRunner").string(), dir / "run_log.txt",
       "ps2EntryRunner", ENOENT},
      {"game without execute permission", Start::Game, notExecutable.string(), dir / "run_log.txt", "ps2EntryRunner",
       EACCES},
      {"script without #! line", Start::Game, script.string(), dir / "run_log.txt", "build_game.sh", ENOEXEC},
      {"a folder as the program", Start::Game, (dir / "work").string(), dir / "run_log.txt", "work", EACCES},
      {"a bare name is not looked up on PATH", Start::Game, "qln_on_path_only", dir / "run_log.txt",
       "qln_on_path_only", ENOENT},
      {"missing build script", Start::Logged, (dir / "nothing" / "build_game.sh").string(), dir / "build_output.txt",
       "build_game.sh", ENOENT},
      {"build script without execute permission", Start::Logged, lockedScript.string(), dir / "build_output.txt",
       "build_game.sh", EACCES},
      {"build script without #! line", Start::Logged, script.string(), dir / "build_output.txt", "build_game.sh",
       ENOEXEC},
      {"build log cannot be created", Start::Logged, goodScript.string(), dir / "no folder" / "build_output.txt",
       "build_game.sh", ENOENT},
      {"missing setup program", Start::Detached, (dir / "QuillonSetup.run").string(), "", "QuillonSetup.run", ENOENT},
      {"setup that is no program", Start::Detached, (dir / "setup.txt").string(), "", "setup.txt", ENOEXEC},
  };
  ASSERT_TRUE(writeFile(dir / "setup.txt", "plain text\n"));
  (void)onPathOnly;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = currentDirectory();
    if (c.start == Start::Game) {
      ASSERT_TRUE(writeFile(c.log, "the previous run\n"));
    }
    std::string error;
    bool started = false;
    switch (c.start) {
      case Start::Game: {
        const Started game = launcher::startProcess(c.program, {c.program}, work, c.log, false);
        started = static_cast<bool>(game);
        error = game.error;
        break;
      }
      case Start::Logged: {
        const Started logged = startLoggedProcess(c.program, {"--pace", "fast"}, work, c.log);
        started = static_cast<bool>(logged);
        error = logged.error;
        break;
      }
      case Start::Detached:
        error = startDetachedProcess(c.program, {});
        started = error.empty();
        break;
    }
    EXPECT_FALSE(started);
    EXPECT_EQ(error, startError(c.shownName, c.code));
    EXPECT_EQ(currentDirectory(), before);
    // The game's log is opened only once the game runs: a failed start keeps the last run's log.
    if (c.start == Start::Game) {
      EXPECT_EQ(readFile(c.log), "the previous run\n");
    }
  }
}

// ---------------------------------------------------------------------------
// startGameProcess: environment changes and the library folder

TEST(StartGameProcess, EnvironmentChangesAndLibraryFolderAtEveryStart) {
  struct Case {
    const char* name;
    std::optional<std::string> libraryPath;  // LD_LIBRARY_PATH before the first start
    std::string afterFirst;                  // with "LIB" for the game's lib folder
    std::string afterSecond;
  };
  const Case cases[] = {
      {"not set", std::nullopt, "LIB", "LIB:LIB"},
      {"set but empty", "", "LIB", "LIB:LIB"},
      {"set", "/opt/old libs", "LIB:/opt/old libs", "LIB:LIB:/opt/old libs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const fs::path game = placeStandin(dir / "install", "ps2EntryRunner");
    const std::string lib = (dir / "install" / "lib").string();
    auto withLib = [&](std::string text) {
      for (size_t at = text.find("LIB"); at != std::string::npos; at = text.find("LIB", at + lib.size())) {
        text.replace(at, 3, lib);
      }
      return text;
    };
    const fs::path gameFolder = dir / "disc";
    fs::create_directories(gameFolder);
    const fs::path log = gameFolder / "run_log.txt";

    ScopedEnv libraryPath("LD_LIBRARY_PATH", c.libraryPath);
    ScopedEnv replaced("QLN_TEST_REPLACED", "old value");
    ScopedEnv removed("QLN_TEST_REMOVED", "there");
    ScopedEnv added("QLN_TEST_ADDED", std::nullopt);
    ScopedEnv twice("QLN_TEST_TWICE", std::nullopt);
    const std::vector<EnvChange> env{
        {"QLN_TEST_ADDED", "fresh", false},   {"QLN_TEST_REPLACED", "new value", false},
        {"QLN_TEST_REMOVED", "ignored", true}, {"QLN_TEST_TWICE", "first", false},
        {"QLN_TEST_TWICE", "second", false},
    };

    const std::string runs[][2] = {{"first run, with a longer text", c.afterFirst}, {"second", c.afterSecond}};
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run == 0 ? "first start" : "second start");
      const fs::path record = dir / ("record" + std::to_string(run) + ".txt");
      const fs::path script = dir / ("script" + std::to_string(run));
      ASSERT_TRUE(writeFile(script, "record:" + record.string() + "\nout:" + runs[run][0] + "\n"));
      Started started = startGameProcess(game.string(), "@" + script.string(), gameFolder, env, log, false);
      ASSERT_TRUE(started) << started.error;
      EXPECT_EQ(waitForEnd(started.child), 0);
      started.child.close();

      // Each start truncates the log: it holds the latest run only.
      EXPECT_EQ(readFile(log), runs[run][0] + "\n");
      const std::string lines = readFile(record);
      EXPECT_EQ(valuesOf(lines, "arg"), (std::vector<std::string>{game.string(), "@" + script.string()}));
      EXPECT_EQ(valueOf(lines, "cwd"), gameFolder.string());
      EXPECT_EQ(valueOf(lines, "env=LD_LIBRARY_PATH"), withLib(runs[run][1]));
      EXPECT_EQ(valueOf(lines, "env=QLN_TEST_ADDED"), "fresh");
      EXPECT_EQ(valueOf(lines, "env=QLN_TEST_REPLACED"), "new value");
      EXPECT_EQ(valueOf(lines, "env=QLN_TEST_TWICE"), "second");
      EXPECT_EQ(valueOf(lines, "env=QLN_TEST_REMOVED"), "<missing env=QLN_TEST_REMOVED>");
    }
    // The changes stay in the game's own environment, never in ours.
    EXPECT_EQ(launcher::environmentValue(launcher::gameEnvironmentRecord(), "LD_LIBRARY_PATH"),
              withLib(c.afterSecond));
    EXPECT_EQ(std::getenv("LD_LIBRARY_PATH") ? std::optional<std::string>(std::getenv("LD_LIBRARY_PATH"))
                                              : std::nullopt,
              c.libraryPath);
    EXPECT_STREQ(std::getenv("QLN_TEST_REMOVED"), "there");
    EXPECT_EQ(std::getenv("QLN_TEST_ADDED"), nullptr);
  }
}

// ---------------------------------------------------------------------------
// Each child's own environment; ours is never written

std::vector<std::string> ourEnvironment() {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) entries.emplace_back(*e);
  return entries;
}

// A game start with changes of its own, then every other kind of child: none
// of them sees the game's variables or its lib folder, and our own environment
// is what it was, so a thread reading it never meets a change half done.
TEST(ChildEnvironment, OnlyTheGameSeesTheGameChanges) {
  TempFolder dir;
  const fs::path game = placeStandin(dir / "install", "ps2EntryRunner");
  const std::string lib = (dir / "install" / "lib").string();
  ScopedEnv path("PATH", fs::path(kStandin).parent_path().string() + ":" +
                             (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
  ScopedEnv libraryPath("LD_LIBRARY_PATH", "/opt/old libs");
  ScopedEnv ours("QLN_TEST_OURS", "kept");
  ScopedEnv scale("ZEPH_GS_SCALE", std::nullopt);
  const std::vector<std::string> before = ourEnvironment();

  const fs::path gameRecord = dir / "game.txt";
  const std::vector<EnvChange> changes{
      {"ZEPH_GS_SCALE", "3", false}, {"ZEPH_NETPLAY_NAME", "Ada", false}, {"QLN_TEST_OURS", "", true}};
  Started started = startGameProcess(game.string(), "record:" + gameRecord.string(), dir.path(), changes,
                                     dir / "run_log.txt", false);
  ASSERT_TRUE(started) << started.error;
  EXPECT_EQ(waitForEnd(started.child), 0);
  started.child.close();
  const std::string gameLines = readFile(gameRecord);
  EXPECT_EQ(valueOf(gameLines, "env=ZEPH_NETPLAY_NAME"), "Ada");
  EXPECT_EQ(valueOf(gameLines, "env=LD_LIBRARY_PATH"), lib + ":/opt/old libs");
  EXPECT_EQ(valueOf(gameLines, "env=QLN_TEST_OURS"), "<missing env=QLN_TEST_OURS>");
  EXPECT_EQ(ourEnvironment(), before) << "the game start wrote our own environment";

  // Each kind of child records its environment as "env=" lines.
  const fs::path record = dir / "record.txt";
  const std::string standinName = fs::path(kStandin).filename().string();
  struct Case {
    const char* name;
    std::function<bool()> start;  // true once the record is written
  };
  const auto ended = [](Started started) { return started && waitForEnd(started.child) == 0; };
  const Case cases[] = {
      {"the build script", [&] {
         return ended(startLoggedProcess(kStandin, {"record:" + record.string()}, dir.path(), dir / "out.txt"));
       }},
      {"another child through the pump", [&] {
         return ended(
             launcher::startProcess(kStandin, {kStandin, "record:" + record.string()}, {}, dir / "log.txt", false));
       }},
      {"a tool run to completion", [&] { return runQuietly({standinName, "record:" + record.string()}); }},
      {"the downloaded setup", [&] {
         return startDetachedProcess(placeStandin(dir / "download", "QuillonSetup.run").string(),
                                     {"record:" + record.string()})
                    .empty() &&
                waitForFile(record, [](const std::string&) { return true; });
       }},
      {"the desktop's shell", [&] {
         const std::string env = readCommandOutput("env | sed 's/^/env=/' > " + shellQuote(record.string()));
         return env.empty();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(record);
    ASSERT_TRUE(c.start());
    const std::string lines = readFile(record);
    for (const std::string& entry : valuesOf(lines, "env")) EXPECT_NE(entry.rfind("ZEPH_", 0), 0u) << entry;
    EXPECT_EQ(valueOf(lines, "env=LD_LIBRARY_PATH"), "/opt/old libs");
    EXPECT_EQ(valueOf(lines, "env=QLN_TEST_OURS"), "kept");
  }
}

// Game starts on the main thread while another thread does what the update
// and LAN threads do: read the environment and run a tool. Run under
// ThreadSanitizer (the thread build) a write to our environment shows as a
// race with the reads; elsewhere it may crash. Co-op on and off in turn adds
// and removes variables, so the environment's table would be reallocated.
TEST(ChildEnvironment, GameStartsWhileAnotherThreadReadsTheEnvironment) {
  TempFolder dir;
  const fs::path game = placeStandin(dir / "install", "ps2EntryRunner");
  const std::vector<std::string> before = ourEnvironment();
  std::atomic<bool> done{false};
  std::atomic<int> toolRuns{0};
  std::thread reader([&] {
    size_t seen = 0;
    while (!done) {
      if (const char* path = std::getenv("PATH")) seen += std::strlen(path);
      for (char** e = environ; *e != nullptr; ++e) seen += std::strlen(*e);
      if (runQuietly({"true"})) ++toolRuns;
    }
    EXPECT_GT(seen, 0u);
  });
  for (int run = 0; run < 30; ++run) {
    const bool coop = run % 2 == 0;
    std::vector<EnvChange> changes{{"ZEPH_GS_SCALE", std::to_string(run % 4 + 1), false}};
    changes.push_back(coop ? EnvChange{"ZEPH_NETPLAY", "host", false} : EnvChange{"ZEPH_NETPLAY", "", true});
    changes.push_back(coop ? EnvChange{"ZEPH_NETPLAY_NAME", "Run " + std::to_string(run), false}
                           : EnvChange{"ZEPH_NETPLAY_CODE", "", true});
    Started started = startGameProcess(game.string(), "exit:0", dir.path(), changes, dir / "run_log.txt", false);
    ASSERT_TRUE(started) << started.error;
    EXPECT_EQ(waitForEnd(started.child), 0);
    started.child.close();
  }
  done = true;
  reader.join();
  EXPECT_GT(toolRuns.load(), 0);
  EXPECT_EQ(ourEnvironment(), before);
}

// A folder that cannot be entered has always been ignored: the child starts
// in our directory instead of failing to start.
TEST(WorkingDirectory, AFolderThatCannotBeEnteredIsLeftOut) {
  TempFolder dir;
  ASSERT_TRUE(writeFile(dir / "a file", "not a folder\n"));
  const std::string ourFolder = currentDirectory();
  struct Case {
    const char* name;
    fs::path folder;
  };
  const Case cases[] = {
      {"missing", dir / "missing"},
      {"a file", dir / "a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path record = dir / "record.txt";
    fs::remove(record);
    Started started = startLoggedProcess(kStandin, {"record:" + record.string()}, c.folder, dir / "out.txt");
    ASSERT_TRUE(started) << started.error;
    EXPECT_EQ(waitForEnd(started.child), 0);
    started.child.close();
    EXPECT_EQ(valueOf(readFile(record), "cwd"), ourFolder);
  }
  // And one the player may not search, as the player would meet it.
  fs::permissions(dir.path(), fs::perms::all);
  fs::create_directories(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::owner_all);
  const fs::path program = placeStandin(dir / "bin", "ps2EntryRunner");
  const fs::path record = dir / "locked record.txt";
  const int status = testing_support::runUnprivileged([&] {
    Started started = launcher::startProcess(program.string(), {program.string(), "record:" + record.string()},
                                             dir / "locked", "", false);
    if (!started) return 10;
    const bool ended = waitForEnd(started.child) == 0;
    started.child.close();
    return ended && valueOf(readFile(record), "cwd") == currentDirectory() ? 0 : 11;
  });
  EXPECT_EQ(status, 0) << "10: not started; 11: started elsewhere";
}

// ---------------------------------------------------------------------------
// startLoggedProcess and startDetachedProcess: sessions of their own

TEST(StartLoggedProcess, OwnSessionNullInputBothStreamsIntoTheLog) {
  TempFolder dir;
  const fs::path script = placeStandin(dir / "install", "build_game.sh");
  const fs::path work = dir / "work";
  fs::create_directories(work);
  const fs::path log = dir / "install" / "build_output.txt";
  ASSERT_TRUE(writeFile(log, "a much longer output of the previous build, to be replaced\n"));
  const fs::path record = dir / "record.txt";
  const std::vector<std::string> args{"record:" + record.string(), "out:step one", "err:a warning",
                                      "out:step two", "exit:13"};
  const std::string before = currentDirectory();

  Started started = startLoggedProcess(script.string(), args, work, log);
  ASSERT_TRUE(started) << started.error;
  ChildProcess& child = started.child;
  EXPECT_EQ(currentDirectory(), before);
  EXPECT_EQ(child.pipeFd(), -1);
  EXPECT_EQ(child.logFd(), -1);
  EXPECT_FALSE(child.pumped());
  const pid_t pid = child.pid();
  EXPECT_EQ(waitForEnd(child), 13);
  child.close();

  EXPECT_EQ(readFile(log), "step one\na warning\nstep two\n");
  const std::string lines = readFile(record);
  std::vector<std::string> expectedArgs{script.string()};
  expectedArgs.insert(expectedArgs.end(), args.begin(), args.end());
  EXPECT_EQ(valuesOf(lines, "arg"), expectedArgs);
  EXPECT_EQ(valueOf(lines, "cwd"), work.string());
  EXPECT_EQ(valueOf(lines, "stdin"), "/dev/null");
  // A session of its own: the child leads it, and it is not ours.
  EXPECT_EQ(valueOf(lines, "sid"), std::to_string(pid));
  EXPECT_NE(valueOf(lines, "sid"), std::to_string(::getsid(0)));
}

TEST(StartDetachedProcess, MakesADownloadedFileExecutableAndStartsIt) {
  TempFolder dir;
  const fs::path setup = placeStandin(dir.path(), "QuillonSetup.run", 0644);
  const fs::path record = dir / "record.txt";
  const std::string error = startDetachedProcess(setup.string(), {"record:" + record.string()});
  ASSERT_TRUE(error.empty()) << error;

  struct stat st {};
  ASSERT_EQ(::stat(setup.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  ASSERT_TRUE(waitForFile(record, [](const std::string&) { return true; }));
  const std::string lines = readFile(record);
  EXPECT_EQ(valuesOf(lines, "arg"), (std::vector<std::string>{setup.string(), "record:" + record.string()}));
  EXPECT_EQ(valueOf(lines, "stdin"), "/dev/null");
  EXPECT_EQ(valueOf(lines, "sid"), valueOf(lines, "pid"));
  EXPECT_EQ(valueOf(lines, "cwd"), currentDirectory());
}

// ---------------------------------------------------------------------------
// runQuietly

TEST(RunQuietly, TrueOnlyForAnExitWithStatusZero) {
  TempFolder dir;
  const std::string standinName = fs::path(kStandin).filename().string();
  ScopedEnv path("PATH", fs::path(kStandin).parent_path().string() + ":" +
                             (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    bool expected;
  };
  const Case cases[] = {
      {"found on PATH, exits 0", {standinName, "out:talks", "err:and complains", "exit:0"}, true},
      {"system tool exits 0", {"true"}, true},
      {"exits 1", {"false"}, false},
      {"exits 2", {standinName, "exit:2"}, false},
      {"not installed", {"qln-command-that-is-not-installed"}, false},
      {"killed by signal 9", {standinName, "signal:9"}, false},
      {"killed by signal 15", {standinName, "signal:15"}, false},
      {"empty list", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool result = !c.expected;
    std::string out;
    std::string err;
    {
      DescriptorCapture captureOut(STDOUT_FILENO, dir / "out.txt");
      DescriptorCapture captureErr(STDERR_FILENO, dir / "err.txt");
      result = runQuietly(c.argv);
      err = captureErr.text();
      out = captureOut.text();
    }
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(out, "") << "the tool's output must go to /dev/null";
    EXPECT_EQ(err, "");
  }
}

// With SIGCHLD ignored the system reaps children by itself and waitpid fails:
// we then do not know how the tool ended, and a failed download must not be
// taken for a good one.
TEST(RunQuietly, AWaitThatFailsIsNoSuccess) {
  const int status = exitStatusInChild([] {
    ::signal(SIGCHLD, SIG_IGN);
    return runQuietly({"false"}) ? 1 : 0;
  });
  EXPECT_EQ(status, 0);
}

// ---------------------------------------------------------------------------
// Polling and closing odd handles

TEST(PollProcess, MissingOrBlankHandlesTouchNoOtherChild) {
  int32_t code = 1234;
  ChildProcess none;
  EXPECT_FALSE(none.poll(code));
  EXPECT_EQ(code, 1234);
  none.close();

  // A real child that has ended but is not reaped yet: polling a blank handle
  // (pid -1) must not collect it in passing.
  TempFolder dir;
  Started started = launcher::startProcess(kStandin, {kStandin, "exit:7"}, {}, dir / "run_log.txt", false);
  ASSERT_TRUE(started) << started.error;
  siginfo_t info {};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(started.child.pid()), &info, WEXITED | WNOWAIT), 0);

  ChildProcess blank = ChildProcess::following(-1);
  EXPECT_FALSE(blank.poll(code));
  EXPECT_EQ(code, 0);
  blank.close();

  EXPECT_EQ(waitForEnd(started.child), 7);
  started.child.close();
}

}  // namespace

// ---------------------------------------------------------------------------
// The game's log: bounded and private

namespace {

// What `seq 1 last` prints.
std::string numbersUpTo(int last) {
  std::string text;
  text.reserve(static_cast<size_t>(last) * 9);
  for (int i = 1; i <= last; ++i) text += std::to_string(i) + "\n";
  return text;
}

std::string leftOutLine(uint64_t bytes) {
  return "[... " + std::to_string(bytes) + " bytes of the game's output left out ...]\n";
}

}  // namespace

// The fault: a game printing without end filled the disk through run_log.txt.
// A game printing about 96 MB leaves the first and the last part of it, and a
// line naming exactly how much is missing in between.
TEST(GameLog, KeepsTheStartAndTheEndOfALongOutput) {
  TempFolder dir;
  const fs::path log = dir / "run_log.txt";
  const int last = 12000000;
  Started started = launcher::startProcess("/usr/bin/seq", {"seq", "1", std::to_string(last)}, {}, log, false);
  ASSERT_TRUE(started) << started.error;
  EXPECT_EQ(waitForEnd(started.child), 0);
  started.child.close();

  const std::string output = numbersUpTo(last);
  const std::string kept = readFile(log);
  const uint64_t leftOut = output.size() - kLogHeadBytes - kLogTailBytes;
  ASSERT_LE(kept.size(), 32u * 1024 * 1024);
  // The line about the gap starts on a line of its own, also where the head ends inside a line.
  const std::string breakBefore = output[kLogHeadBytes - 1] == '\n' ? "" : "\n";
  const std::string expected = output.substr(0, kLogHeadBytes) + breakBefore + leftOutLine(leftOut) +
                               output.substr(output.size() - kLogTailBytes);
  EXPECT_TRUE(kept == expected) << "size " << kept.size() << ", expected " << expected.size()
                                << "; around the gap: " << kept.substr(kLogHeadBytes - 20, 120);
}

// While a game runs on after a burst, the end of its output reaches the file
// without waiting for the game to end.
TEST(GameLog, TheEndOfTheOutputIsWrittenWhileTheGameRuns) {
  TempFolder dir;
  const fs::path log = dir / "run_log.txt";
  Started started = launcher::startProcess("/bin/sh", {"sh", "-c", "seq 1 5000000; echo last line; exec sleep 60"}, {},
                                           log, false);
  ASSERT_TRUE(started) << started.error;
  // Only the file's end is read on each look: the file is some 32 MB.
  const bool shown = testing_support::waitFor(
      [&] {
        std::ifstream in(log, std::ios::binary);
        in.seekg(-11, std::ios::end);
        std::string end(11, '\0');
        return in.read(end.data(), 11) && end == "\nlast line\n";
      },
      20);
  ::kill(started.child.pid(), SIGKILL);
  waitForEnd(started.child);
  started.child.close();
  EXPECT_TRUE(shown) << "the held tail was not written while the game ran";
  const std::string kept = readFile(log);
  EXPECT_NE(kept.find(" bytes of the game's output left out ...]\n"), std::string::npos);
  EXPECT_LE(kept.size(), 32u * 1024 * 1024);
}

// The log may hold what the player typed: it is created for its owner only,
// and one an older launcher left readable by all is narrowed.
TEST(GameLog, OnlyItsOwnerMayReadIt) {
  struct Case {
    const char* name;
    mode_t before;  // 0: no log yet
  };
  const Case cases[] = {{"new log, umask 022", 0}, {"an older log readable by all", 0644}, {"group-writable", 0660}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const fs::path log = dir / "run_log.txt";
    if (c.before != 0) {
      ASSERT_TRUE(writeFile(log, "old run\n"));
      ASSERT_EQ(::chmod(log.c_str(), c.before), 0);
    }
    const mode_t umask = ::umask(022);
    Started started = launcher::startProcess(kStandin, {kStandin, "out:new run"}, {}, log, false);
    ::umask(umask);
    ASSERT_TRUE(started) << started.error;
    waitForEnd(started.child);
    started.child.close();
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(readFile(log), "new run\n");
  }
}

// The stand-in game echoes its ZEPH_* variables into the log: never the value
// of one that holds a secret, the join code first of all.
TEST(GameLog, TheStandinGameHidesSecrets) {
  TempFolder dir;
  const fs::path game = placeStandin(dir / "install", "ps2EntryRunner");
  const fs::path log = dir / "run_log.txt";
  const std::vector<EnvChange> env{{"ZEPH_NETPLAY_CODE", "K7QZ-2M4P", false},
                                   {"ZEPH_NETPLAY_NAME", "Dana", false},
                                   {"ZEPH_EOS_client_secret", "s3cret", false},
                                   {"ZEPH_API_TOKEN", "t0ken", false},
                                   {"QUILLON_STANDIN_SECONDS", "0", false}};
  Started started = startGameProcess(game.string(), "/games/SLES_246.80", dir.path(), env, log, false);
  ASSERT_TRUE(started) << started.error;
  EXPECT_EQ(waitForEnd(started.child), 0);
  started.child.close();
  const std::string text = readFile(log);
  for (const char* line : {"ZEPH_NETPLAY_CODE=(hidden)\n", "ZEPH_EOS_client_secret=(hidden)\n",
                           "ZEPH_API_TOKEN=(hidden)\n", "ZEPH_NETPLAY_NAME=Dana\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " missing from:\n" << text;
  }
  for (const char* secret : {"K7QZ-2M4P", "s3cret", "t0ken"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}
