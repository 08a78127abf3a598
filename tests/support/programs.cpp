// Running programs for the tests. The streams go to unlinked temporary files
// rather than pipes: nothing can fill up while we wait, and a grandchild that
// keeps a stream open does not keep us waiting once the program has ended.
#include "programs.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

// Read by environmentWith to start from this process's environment.
extern char** environ;

namespace testing_support {

namespace {

// A file that is already gone from its folder; -1 when none can be made.
int anonymousFile() {
  const char* base = std::getenv("TMPDIR");
  // TMPDIR when set and not empty, otherwise /tmp.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qln-run-XXXXXX";
  // O_CLOEXEC keeps the file from leaking into other children; only the dup2 copies made for a run
  // reach the program.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  // Unlinked at once, so the file lasts only while a descriptor stays open.
  if (fd >= 0) ::unlink(pattern.c_str());
  return fd;
}

std::string readFrom(int fd) {
  std::string text;
  // Rewinds first, since the child moved the shared offset to the end by writing; -1, as err is
  // when the streams are merged, gives empty text.
  if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) return text;
  char buffer[65536];
  // Reads until end of file, retrying on EINTR; another error keeps what was read so far.
  for (ssize_t n = 0; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

bool writeTo(int fd, const std::string& text) {
  // Loops because write may take only part of the text.
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The whole entry when there is no '=', so a change "HOME" names HOME.
std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// Our environment with the changes applied in order.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& change : changes) {
    const std::string name = nameOf(change);
    std::erase_if(env, [&](const std::string& entry) { return nameOf(entry) == name; });
    // A change "NAME=value" replaces every entry of that name; a bare "NAME" only removes them.
    // {"A=1", "A=2"} ends with A=2 alone.
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

// Keeps the descriptors we open for one run and closes them at the end.
struct RunFiles {
  int in = -1, out = -1, err = -1;
  ~RunFiles() {
    for (int fd : {in, out, err}) {
      if (fd >= 0) ::close(fd);
    }
  }
};

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& argv, const RunOptions& options) {
  ProgramRun run;
  if (argv.empty()) return run;
  RunFiles files;
  files.out = anonymousFile();
  // With merged streams no error file is made: stderr goes to the output file, and err reads as
  // empty.
  files.err = options.mergeStreams ? -1 : anonymousFile();
  files.in = options.input.empty() ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : anonymousFile();
  if (files.out < 0 || (!options.mergeStreams && files.err < 0) || files.in < 0) return run;
  // The input is written into a temporary file and rewound, so the program reads it from its
  // start.
  if (!options.input.empty() && (!writeTo(files.in, options.input) || ::lseek(files.in, 0, SEEK_SET) != 0)) {
    return run;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, files.in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, files.out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, options.mergeStreams ? files.out : files.err, STDERR_FILENO);

  // Copies the arguments because posix_spawnp takes writable char pointers.
  std::vector<std::string> texts = argv;
  std::vector<char*> args;
  for (std::string& t : texts) args.push_back(t.data());
  args.push_back(nullptr);
  std::vector<std::string> env = environmentWith(options.env);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  // Retries the wait on EINTR; any other failure returns the run as it was.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return run;
  }
  // The exit code is set only on a normal exit; a program ended by a signal leaves it as
  // ProgramRun sets it.
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  // Read only after the exit, so output still written by a grandchild later is not included.
  run.out = readFrom(files.out);
  run.err = readFrom(files.err);
  return run;
}

ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv);
}

// In a forked child, alarm(5) ends fn with SIGALRM after five seconds; that is not a normal exit,
// so -1 is returned, as for a failed fork.
int resultWithinFiveSeconds(const std::function<int()>& fn) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(5);
    ::_exit(fn());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int runUnprivileged(const std::function<int()>& fn) {
  // Not root: fn runs in this process. As root it runs in a child switched to group and user
  // 65534, which exits 255 when the switch fails.
  if (::geteuid() != 0) return fn();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(fn());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int runWithoutNewThreads(const std::function<int()>& fn) {
  // Flushes before forking so output still buffered is not written again by the child.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(254);
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NPROC, &limit) != 0) ::_exit(253);
    limit.rlim_cur = 0;
    // A soft limit of 0 on processes makes creating a new thread or process fail in the child; 253
    // tells that setting it failed, 254 that the switch of user did.
    if (::setrlimit(RLIMIT_NPROC, &limit) != 0) ::_exit(253);
    // An exception must end the child here, not reach the test framework's
    // handler, which would run the rest of the tests in the copy.
    int result = 252;
    try {
      result = fn();
    } catch (...) {
    }
    ::_exit(result);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void allowNewThreads() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NPROC, &limit) != 0) return;
  // Raises the soft limit back to the hard one, undoing the zero set in the child.
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NPROC, &limit);
}

std::string valueOf(const std::string& lines, const std::string& key) {
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line)) {
    // The first line starting with "key=": in "a=1\nb=2", key "b" gives "2".
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "<missing " + key + ">";
}

}  // namespace testing_support

// done is checked before the deadline, so it is true at once when already done; otherwise it polls
// every 50 ms.
bool testing_support::waitFor(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}
