// Running programs as a user meets them: a command line, with its output,
// its errors and its exit code collected; waiting for what they do; running code as another user; and
// reading the "key=value" lines our probe programs print.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramRun {
  int exitCode = -1;  // -1 when the program could not be started or did not exit normally
  std::string out;    // everything it wrote to standard output (both streams when merged)
  std::string err;    // everything it wrote to standard error (empty when merged)
};

struct RunOptions {
  std::vector<std::string> env;  // for this program only: "NAME=value" sets, a bare "NAME" removes
  std::string input;             // its standard input; /dev/null when empty
  bool mergeStreams = false;     // standard error into `out`, in the order written
};

// Runs argv[0] with the rest as its arguments (no shell; a name without a
// slash is looked up on PATH) and waits for it. argv[0] reaches the program
// as given, so a symbolic link it was started through stays visible to it.
ProgramRun runProgram(const std::vector<std::string>& argv, const RunOptions& options = {});
ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& args = {});

// Runs fn as the unprivileged user "nobody" in a child process, so that file
// permissions count even when the tests run as root (as CI does); as another
// user it simply calls fn. Returns fn's result (0 to 255), or -1.
int runUnprivileged(const std::function<int()>& fn);

// Runs fn in a forked child that cannot create a thread or a process: with
// the soft RLIMIT_NPROC at 0, as the unprivileged user "nobody" when we are
// root (root ignores the limit). Inside, allowNewThreads() lifts the limit
// again, to see what a retry does. Returns fn's result (0 to 255), 252 when
// fn threw, or -1 when the child did not exit normally.
int runWithoutNewThreads(const std::function<int()>& fn);
void allowNewThreads();

// Runs fn in a child process that an alarm ends after five seconds, so that a
// call which blocks fails its test instead of hanging the suite. Returns fn's
// result (0 to 255), or -1 when the child did not end by itself.
int resultWithinFiveSeconds(const std::function<int()>& fn);

// Asks `done` every 50 ms until it answers true (true) or `seconds` have
// passed (false).
bool waitFor(const std::function<bool()>& done, double seconds);

// The value of the first "key=value" line; "<missing key>" when there is none.
std::string valueOf(const std::string& lines, const std::string& key);

}  // namespace testing_support
