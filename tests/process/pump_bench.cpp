// Benchmark of the game's output path and of the game-running loop:
//   1. a child writes N bytes (1 GiB by default) to stdout; we time the same
//      stream into run_log.txt through launcher::startProcess and its pump,
//      and into a file through `cat`, alternately, and print both rates and
//      their ratio (goal: the pump at least 0.8 of cat);
//   2. our own CPU use (getrusage, every thread) while we poll a running child
//      with ChildProcess::poll every 0.2 s for 10 s (goal: under 0.5 % of one core).
//
// Usage: pump_bench <stand-in game> <work folder> [bytes] [rounds]
#include "process/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace launcher;

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

long long fileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Seconds for the stream to pass through the pump into the log; negative on failure.
double throughPump(const std::string& standin, const std::string& log, long long bytes) {
  const auto start = Clock::now();
  Started started = launcher::startProcess(standin, {standin, "spam:" + std::to_string(bytes)}, {}, log, false);
  if (!started) {
    std::fprintf(stderr, "%s\n", started.error.c_str());
    return -1;
  }
  int32_t code = 0;
  while (started.child.poll(code)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  started.child.close();
  const double seconds = secondsSince(start);
  return code == 0 && fileSize(log) == bytes ? seconds : -1;
}

pid_t spawnWith(const std::vector<std::string>& args, int in, int out, bool searchPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = searchPath ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                            : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Seconds for `stand-in spam:N | cat > file`; negative on failure.
double throughCat(const std::string& standin, const std::string& file, long long bytes) {
  const auto start = Clock::now();
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t writer = spawnWith({standin, "spam:" + std::to_string(bytes)}, -1, fds[1], false);
  const pid_t cat = spawnWith({"cat"}, fds[0], out, true);
  ::close(fds[0]);
  ::close(fds[1]);
  if (out >= 0) ::close(out);
  int status = 0;
  bool ok = writer > 0 && cat > 0;
  if (writer > 0) ok = ::waitpid(writer, &status, 0) == writer && ok;
  if (cat > 0) ok = ::waitpid(cat, &status, 0) == cat && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
  const double seconds = secondsSince(start);
  return ok && fileSize(file) == bytes ? seconds : -1;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double cpuSeconds() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int pollingCost(const std::string& standin, const std::string& folder) {
  Started started =
      launcher::startProcess(standin, {standin, "out:running", "sleep:10600"}, {}, folder + "/poll_log.txt", false);
  if (!started) {
    std::fprintf(stderr, "%s\n", started.error.c_str());
    return 1;
  }
  ChildProcess& game = started.child;
  const double cpuBefore = cpuSeconds();
  const auto start = Clock::now();
  int32_t code = 0;
  int polls = 0;
  bool running = true;
  while (secondsSince(start) < 10.0 && running) {
    running = game.poll(code);
    ++polls;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  const double cpu = cpuSeconds() - cpuBefore;
  const double wall = secondsSince(start);
  while (game.poll(code)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  game.close();
  std::printf("poll loop: %d polls over %.2f s, %.3f ms CPU = %.4f %% of one core (goal < 0.5 %%)\n", polls, wall,
              cpu * 1e3, 100.0 * cpu / wall);
  return running ? 0 : 1;  // the game must still have been running throughout
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <stand-in game> <work folder> [bytes] [rounds]\n", argv[0]);
    return 2;
  }
  const std::string standin = argv[1];
  const std::string folder = argv[2];
  const long long bytes = argc > 3 ? std::atoll(argv[3]) : (1LL << 30);
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
  const std::string log = folder + "/run_log.txt";
  const std::string catFile = folder + "/cat_out.txt";

  // Alternating rounds, so both sides meet the same state of the page cache
  // and the disk. The goal is judged on the median of the rounds' ratios,
  // which one lucky or unlucky round does not move.
  double bestPump = 1e30;
  double bestCat = 1e30;
  std::vector<double> pumpTimes;
  std::vector<double> catTimes;
  std::vector<double> ratios;
  const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
  std::printf("stream of %.0f MiB, %d rounds\n", mib, rounds);
  for (int round = 1; round <= rounds; ++round) {
    const double pump = throughPump(standin, log, bytes);
    ::unlink(log.c_str());
    const double cat = throughCat(standin, catFile, bytes);
    ::unlink(catFile.c_str());
    if (pump < 0 || cat < 0) {
      std::fprintf(stderr, "round %d failed (pump %.3f s, cat %.3f s)\n", round, pump, cat);
      return 1;
    }
    std::printf("round %d: pump %8.1f MiB/s   cat %8.1f MiB/s\n", round, mib / pump, mib / cat);
    bestPump = std::min(bestPump, pump);
    bestCat = std::min(bestCat, cat);
    pumpTimes.push_back(pump);
    catTimes.push_back(cat);
    ratios.push_back(cat / pump);
  }
  std::printf("pump into run_log.txt: %.1f MiB/s median, %.1f MiB/s best\n", mib / median(pumpTimes), mib / bestPump);
  std::printf("cat into a file:       %.1f MiB/s median, %.1f MiB/s best\n", mib / median(catTimes), mib / bestCat);
  std::printf("ratio pump/cat: %.3f median of the rounds (goal >= 0.8)\n", median(ratios));
  std::fflush(stdout);

  return pollingCost(standin, folder);
}
