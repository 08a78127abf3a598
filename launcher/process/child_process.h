// Starting, watching and releasing child programs: the game (with its output
// pumped into a log), the build script and qln_setup (each in a session of its
// own, output straight into a file), the downloaded setup (detached) and
// command-line tools run to completion. Children are started with posix_spawn,
// never a shell; the launcher signals none of them but a tool whose caller
// gave up on it and a disc copy the player cancelled. Each child gets an
// explicit environment and its own working directory; ours are never changed
// (child_environment.h).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "process/child_environment.h"


namespace launcher {

// A started child, owned: the handle is move-only and lets go of the child in
// exactly one of three ways, each a member. close() (also what the destructor
// and a move onto a handle do) joins the output pump and closes the
// descriptors; release() is for a child that has ended but may have left a
// process holding its output, whose pump then goes on in the background;
// detach() leaves a child that must outlive us running, its pump included. A
// handle from following() names a process we did not start (a build an
// earlier launcher left): only its pid is known, and it is never signalled.
// A handle is used from one thread at a time (the frame loop's).
class ChildProcess {
 public:
  // What the handle shares with the output pump; defined by the runner.
  struct Shared;

  ChildProcess() = default;  // holds no child
  explicit ChildProcess(std::shared_ptr<Shared> shared);
  ~ChildProcess() { close(); }
  ChildProcess(ChildProcess&& other) noexcept = default;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // A process that is not our child, by its pid.
  static ChildProcess following(pid_t pid);

  explicit operator bool() const { return shared_ != nullptr; }
  pid_t pid() const;     // -1 when the handle holds nothing
  int logError() const;  // errno of the log's open when it failed; 0 otherwise
  int pipeFd() const;    // the output pipe's end the pump reads; -1 when none
  int logFd() const;     // the log the pump writes to; -1 when none
  bool pumped() const;   // a pump thread drains the output and has not been let go of

  // True while the child runs; false once it ended, with exitCode set (0..255,
  // or 0x80000000 | signal). An empty handle gives false and leaves exitCode alone.
  bool poll(int32_t& exitCode);

  // Asks a child that leads a session of its own (startLoggedProcess) to stop,
  // with everything it started: SIGTERM to its process group. For a child
  // whose work the player cancelled; the caller goes on polling it until it
  // ends. A child already reaped, or one we did not start, is left alone.
  void stopGroup();

  // Waits for the pump to finish and closes the descriptors; the handle is
  // then empty. The child itself is not waited for.
  void close();

  // For a child that has ended: lets go without waiting long for its output
  // to close. The output usually closes with the child, and the handle is
  // then closed as close() does, with the log complete. A process the child
  // left behind may hold the output open for a long time: after a short wait
  // (kReleaseWaitSeconds) the pump goes on copying it into the log in the
  // background and frees what it shares when the output closes.
  void release();

  // Lets go of a child that must run on after us (the build's supervisor, a
  // game when the launcher closes): nothing is waited for, and a pump keeps
  // draining the output for as long as the launcher lives.
  void detach();

 private:
  std::shared_ptr<Shared> shared_;
};

inline constexpr double kReleaseWaitSeconds = 0.5;

// A pumped log holds at most the first kLogHeadBytes of the output, a line
// saying how many bytes were left out, and the last kLogTailBytes: under
// 32 MiB, however long the game runs.
inline constexpr uint64_t kLogHeadBytes = 16 * 1024 * 1024;
inline constexpr size_t kLogTailBytes = 16 * 1024 * 1024 - 4096;

// A start's outcome: the child, or why it could not be started.
struct Started {
  ChildProcess child;  // holds the child when the start succeeded
  std::string error;   // empty when it succeeded

  explicit operator bool() const { return static_cast<bool>(child); }
};


// The program (not searched on PATH) with the given argv (argv[0] included),
// the launcher's start-up environment, stdin /dev/null, stdout and stderr into
// one pipe that a pump thread copies into logFile (truncated, created 0600,
// bounded as kLogHeadBytes says) and, with echo,
// to our stdout. A working directory that cannot be entered is left out (the
// child starts in ours).
Started startProcess(const std::string& program, const std::vector<std::string>& argv,
                     const std::filesystem::path& workingDirectory, const std::filesystem::path& logFile, bool echo);


// The game: applies the environment changes to the game's own environment
// (kept from one game start to the next, never ours), puts the program's lib/
// folder in front of its LD_LIBRARY_PATH, and starts it with one argument.
Started startGameProcess(const std::string& program, const std::string& argument,
                         const std::filesystem::path& workingDirectory, const std::vector<EnvChange>& env,
                         const std::filesystem::path& logFile, bool echo);

// The build script: the start-up environment (with `env`'s changes, such as
// the language qln_setup is to speak), a new session, stdout and stderr
// straight into logFile.
Started startLoggedProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& workingDirectory, const std::filesystem::path& logFile,
                           const std::vector<EnvChange>& env = {});


// A child that shares everything with us: our descriptors 0 to 2, working
// directory, session and environment. The build's supervisor starts the build
// script so, inside the session and output file it was itself given. Returns
// 0 with pid set, or the spawn's error code.
int startInheritingProcess(const std::string& program, const std::vector<std::string>& args, pid_t& pid);

// Blocks until the child `pid` ends; its exit code in the encoding of
// ChildProcess::poll, or 0 when the wait fails.
int32_t waitForProcess(pid_t pid);

// The process's start time (field 22 of /proc/<pid>/stat, clock ticks since
// boot): with the pid it names one process for good, as a pid alone may be
// reused. 0 when the process does not exist or has ended (a zombie).
uint64_t processStartTime(pid_t pid);

// Asks a process we did not start, which leads a session of its own (a disc
// copy's supervisor that an earlier launcher left), to stop with everything
// it started: SIGTERM to its process group, but only while `leader` is still
// the process that started at `startTime`.
void stopFollowedGroup(pid_t leader, uint64_t startTime);

// The downloaded setup: made executable, started in a new session in
// workingDirectory (ours when empty or not enterable), with the start-up
// environment and the given changes, never waited for. Empty when it started;
// otherwise why it could not.
std::string startDetachedProcess(const std::string& program, const std::vector<std::string>& args,
                                 const std::filesystem::path& workingDirectory = {},
                                 const std::vector<EnvChange>& env = {});

// A tool run to completion with every stream on /dev/null and the start-up
// environment (argv[0] searched on that environment's PATH); true when it
// exited with status 0. Safe on any thread. With `stop`, the tool is killed
// (and waited for) soon after *stop turns true, and the answer is false.
bool runQuietly(const std::vector<std::string>& argv, const std::atomic<bool>* stop = nullptr);

// The same, with the tool killed (and waited for) soon after giveUp() returns
// true, which is asked every 20 ms on the calling thread: a caller that
// watches what the tool writes stops it there.
bool runQuietly(const std::vector<std::string>& argv, const std::function<bool()>& giveUp);

// At exit: kills every tool runQuietly is running on any thread, and makes
// later calls fail without starting one. The threads waiting for them see the
// tools end and return false.
void stopQuietTools();

}  // namespace launcher
