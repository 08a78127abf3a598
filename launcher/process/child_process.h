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
#include <string>
#include <thread>
#include <vector>

namespace launcher {

// A started child. The pump thread only touches pipeReadFd, logFd and echo,
// which do not change after the start; the main thread only touches pid,
// reaped and exitCode. closeProcess joins the pump before freeing the handle;
// releaseProcess leaves the handle to a pump still draining, and whichever of
// the two lets go of `holders` last frees it.
struct ChildProcess {
  pid_t pid = -1;
  int pipeReadFd = -1;   // -1 when the child has no pipe
  int logFd = -1;        // the log the pump writes to; -1 when none
  int logError = 0;      // errno of the log's open when it failed; 0 otherwise
  bool echo = false;     // the pump also copies the output to descriptor 1
  bool reaped = false;
  int32_t exitCode = 0;  // 0..255, or 0x80000000 | signal; valid once reaped
  std::thread pump;
  std::atomic<int> holders{1};  // the main thread, plus the pump while it drains
  std::atomic<bool> outputClosed{false};  // the pump has read the end of the output
};

// One change of the game's environment: set name=value, or remove name.
struct EnvChange {
  std::string name;
  std::string value;
  bool remove = false;
};


// The program (not searched on PATH) with the given argv (argv[0] included),
// the launcher's start-up environment, stdin /dev/null, stdout and stderr into
// one pipe that a pump thread copies into logFile (truncated) and, with echo,
// to our stdout. A working directory that cannot be entered is left out (the
// child starts in ours). Null and error set on failure.
ChildProcess* startProcess(const std::string& program, const std::vector<std::string>& argv,
                           const std::filesystem::path& workingDirectory, const std::filesystem::path& logFile,
                           bool echo, std::string& error);


// The game: applies the environment changes to the game's own environment
// (kept from one game start to the next, never ours), puts the program's lib/
// folder in front of its LD_LIBRARY_PATH, and starts it with one argument.
ChildProcess* startGameProcess(const std::string& program, const std::string& argument,
                               const std::filesystem::path& workingDirectory, const std::vector<EnvChange>& env,
                               const std::filesystem::path& logFile, bool echo, std::string& error);

// The build script: the start-up environment, a new session, stdout and
// stderr straight into logFile.
ChildProcess* startLoggedProcess(const std::string& program, const std::vector<std::string>& args,
                                 const std::filesystem::path& workingDirectory,
                                 const std::filesystem::path& logFile, std::string& error);

// A child that shares everything with us: our descriptors 0 to 2, working
// directory, session and environment. The build's supervisor starts the build
// script so, inside the session and output file it was itself given. Returns
// 0 with pid set, or the spawn's error code.
int startInheritingProcess(const std::string& program, const std::vector<std::string>& args, pid_t& pid);

// Blocks until the child `pid` ends; its exit code in the encoding of
// ChildProcess::exitCode, or 0 when the wait fails.
int32_t waitForProcess(pid_t pid);

// The process's start time (field 22 of /proc/<pid>/stat, clock ticks since
// boot): with the pid it names one process for good, as a pid alone may be
// reused. 0 when the process does not exist or has ended (a zombie).
uint64_t processStartTime(pid_t pid);

// The downloaded setup: made executable, started in a new session, never waited for.
bool startDetachedProcess(const std::string& program, const std::vector<std::string>& args, std::string& error);

// A tool run to completion with every stream on /dev/null and the start-up
// environment (argv[0] searched on that environment's PATH); true when it
// exited with status 0. Safe on any thread. With `stop`, the tool is killed
// (and waited for) soon after *stop turns true, and the answer is false.
bool runQuietly(const std::vector<std::string>& argv, const std::atomic<bool>* stop = nullptr);

// Asks a child that leads a session of its own (startLoggedProcess) to stop,
// with everything it started: SIGTERM to its process group. For a child whose
// work the player cancelled; the caller goes on polling it until it ends.
// Null, or a child already reaped, is left alone.
void stopProcessGroup(ChildProcess* child);

// True while the child runs; false once it ended, with exitCode set. A null
// handle gives false and leaves exitCode alone.
bool pollProcess(ChildProcess* child, int32_t& exitCode);

// Waits for the pump to finish, closes the descriptors and frees the handle (null is fine).
void closeProcess(ChildProcess* child);

// For a child that has ended: lets go of the handle without waiting long for
// its output to close. The output usually closes with the child, and then the
// handle is released as closeProcess does, with the log complete. A process
// the child left behind may hold the output open for a long time: after a
// short wait (kReleaseWaitSeconds) the pump goes on copying it into the log in
// the background and frees the handle when the output closes. Null is fine.
inline constexpr double kReleaseWaitSeconds = 0.5;
void releaseProcess(ChildProcess* child);

}  // namespace launcher
