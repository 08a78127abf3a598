// Starting, polling and releasing child programs with posix_spawn. The game's
// output goes through a pipe that a pump thread copies into the log (and, with
// echo, to our own standard output); the other kinds of children write where
// their file actions point them. The only children we ever kill are a tool
// whose caller gave up on it (runQuietly with a stop flag) and the tools still
// running when the launcher exits (stopQuietTools).
#include "process/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "common/files.h"
#include "common/frame_wake.h"
#include "process/child_environment.h"
#include "base/translate.h"

namespace launcher {

// What a handle shares with its pump. The pump thread only touches
// pipeReadFd, logFd and echo, which do not change after the start, and
// outputClosed; the handle's thread touches the rest. Whoever lets go of it
// last (the handle, or a pump that outlives a released or detached handle)
// closes the descriptors.
struct ChildProcess::Shared {
  pid_t pid = -1;
  bool ours = true;      // false for a process we only follow by its pid
  int pipeReadFd = -1;   // -1 when the child has no pipe
  int logFd = -1;        // the log the pump writes to; -1 when none
  int logError = 0;      // errno of the log's open when it failed; 0 otherwise
  bool echo = false;     // the pump also copies the output to descriptor 1
  bool reaped = false;
  int32_t exitCode = 0;  // valid once reaped
  std::thread pump;
  std::atomic<bool> outputClosed{false};  // the pump has read the end of the output

  Shared() = default;
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;
  ~Shared() {
    if (pipeReadFd >= 0) ::close(pipeReadFd);
    if (logFd >= 0) ::close(logFd);
  }
};

namespace {

// The pump's block: as large as cat's. With 8 KiB blocks the pump moved a
// fast writer's output at little more than half of cat's rate (see
// scripts/bench_process.sh); at 128 KiB it keeps pace.
constexpr size_t kPumpBufferSize = 128 * 1024;

// While the end of a long output is held back, it is written out at least
// this often, so that the log on disk is never far behind a running game.
constexpr int kTailFlushMilliseconds = 1000;

// ---------------------------------------------------------------------------
// The bounded log

// The log keeps the first kLogHeadBytes of the output as they come, then holds
// the newest kLogTailBytes in memory (a ring) and writes them after the head,
// behind a line that says how much was left out in between. The tail part of
// the file is cut off and written anew at every flush, so the file never grows
// past the bound, whatever the game prints. Used by the pump thread only.
class BoundedLog {
 public:
  explicit BoundedLog(int fd) : fd_(fd) {}

  // Takes one block of output.
  void add(const char* data, size_t size) {
    if (fd_ < 0) return;
    if (taken_ < kLogHeadBytes) {
      const size_t head = static_cast<size_t>(std::min<uint64_t>(size, kLogHeadBytes - taken_));
      // The whole block, unless the descriptor fails: a short write (a signal,
      // a nearly full disk) would otherwise drop the rest of it from the log.
      writeAll(fd_, data, head);
      taken_ += head;
      if (head > 0) lastHeadByte_ = data[head - 1];
      data += head;
      size -= head;
      if (size == 0) return;
    }
    // Started with the first byte past the head, which may come in a block of its own.
    if (!tailStarted_) startTail();
    keep(data, size);
    taken_ += size;
    dirty_ = true;
  }

  // Whether a tail waits to be written.
  bool dirty() const { return dirty_; }

  // Writes the held tail after the head, replacing the one written before.
  void flush() {
    if (!dirty_ || fd_ < 0) return;
    dirty_ = false;
    if (::ftruncate(fd_, tailStart_) != 0) return;
    const uint64_t leftOut = taken_ - kLogHeadBytes - ringUsed_;
    std::string line = lastHeadByte_ == '\n' ? "" : "\n";
    line += "[... " + std::to_string(leftOut) + " bytes of the game's output left out ...]\n";
    writeAll(fd_, line.data(), line.size());
    // The oldest byte sits at ringNext_ once the ring has filled.
    const size_t oldest = ringUsed_ < ringSize_ ? 0 : ringNext_;
    writeAll(fd_, ring_.get() + oldest, ringUsed_ - oldest);
    writeAll(fd_, ring_.get(), oldest);
  }

 private:
  void startTail() {
    tailStarted_ = true;
    // Appending: the head ends where the file does (a process the last game
    // left behind may have added its lines to it).
    tailStart_ = ::lseek(fd_, 0, SEEK_END);
    if (tailStart_ < 0) tailStart_ = static_cast<off_t>(kLogHeadBytes);
    // Without memory for the ring the log keeps its head and says how much followed.
    ring_.reset(new (std::nothrow) char[kLogTailBytes]);
    ringSize_ = ring_ ? kLogTailBytes : 0;
  }

  void keep(const char* data, size_t size) {
    if (ringSize_ == 0) return;
    if (size >= ringSize_) {  // only the block's own end stays
      data += size - ringSize_;
      size = ringSize_;
    }
    const size_t first = std::min(size, ringSize_ - ringNext_);
    std::memcpy(ring_.get() + ringNext_, data, first);
    std::memcpy(ring_.get(), data + first, size - first);
    ringNext_ = (ringNext_ + size) % ringSize_;
    ringUsed_ = std::min(ringSize_, ringUsed_ + size);
  }

  int fd_ = -1;
  uint64_t taken_ = 0;      // bytes of output taken in all
  char lastHeadByte_ = '\n';
  bool tailStarted_ = false;
  off_t tailStart_ = 0;     // where the tail part of the file begins
  std::unique_ptr<char[]> ring_;
  size_t ringSize_ = 0;
  size_t ringNext_ = 0;     // where the next byte goes
  size_t ringUsed_ = 0;
  bool dirty_ = false;
};

// Waits until the pipe has data, or until the held tail is due to be written
// (false then).
bool outputReady(int fd, const BoundedLog& log) {
  if (!log.dirty()) return true;
  struct pollfd p {fd, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&p, 1, kTailFlushMilliseconds);
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}

std::string lastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string startError(const std::string& program, int code) {
  return trf("Cannot start %s: %s", lastComponent(program).c_str(), std::strerror(code));
}

// The null-terminated argv that posix_spawn wants; it points into `list`,
// which must outlive the spawn. posix_spawn does not write through it.
std::vector<char*> makeArgv(const std::vector<std::string>& list) {
  std::vector<char*> argv;
  argv.reserve(list.size() + 1);
  for (const std::string& s : list) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  return argv;
}

std::vector<std::string> programThenArgs(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> list;
  list.reserve(args.size() + 1);
  list.push_back(program);
  list.insert(list.end(), args.begin(), args.end());
  return list;
}

// True when a child could make `folder` its working directory: a folder we
// may search. A folder that cannot be entered has always been ignored (the
// child then starts in our own directory), so we leave the chdir action out
// for it instead of letting the whole spawn fail. A folder that goes away
// between this check and the spawn fails the start with the system's reason.
bool canEnter(const std::filesystem::path& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) == 0;
}

// The null-terminated environment that posix_spawn wants, pointing into `list`.
std::vector<char*> makeEnvp(const EnvironmentList& list) { return makeArgv(list); }

// File actions and attributes released on every path out of a start.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  int failure = 0;  // the first error while preparing, reported as the spawn's

  explicit SpawnSetup(bool newSession) {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (newSession) note(posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID));
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  void note(int rc) {
    if (rc != 0 && failure == 0) failure = rc;
  }
  void open(int fd, const char* path, int flags) {
    note(posix_spawn_file_actions_addopen(&actions, fd, path, flags, 0644));
  }
  void dup2(int from, int to) { note(posix_spawn_file_actions_adddup2(&actions, from, to)); }
  // The child's own working directory; ours never changes.
  void workIn(const std::filesystem::path& folder) {
    if (!folder.empty() && canEnter(folder)) note(posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()));
  }

  // Returns 0 or the error code; pid is set on success. The program is never
  // searched on PATH here: runQuietly finds it in the child's own list first.
  int spawn(pid_t& pid, const std::string& program, const std::vector<std::string>& argvList,
            const EnvironmentList& environment) {
    if (failure != 0) return failure;
    std::vector<char*> argv = makeArgv(argvList);
    std::vector<char*> envp = makeEnvp(environment);
    return posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  }
};

// The pump waits for the go-ahead (false when the spawn failed), then drains
// the pipe until every writer has closed it. SIGPIPE is blocked in this thread
// so that an echo into a closed standard output becomes a failed write instead
// of ending the launcher; a pending SIGPIPE dies with the thread. The pump
// holds its own share of the record: after release() or detach() it is the
// last holder, and the record goes when the pump ends.
void pumpOutput(std::shared_ptr<ChildProcess::Shared> child, std::future<bool> go) {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  if (!go.get()) return;

  // Without memory for the large block we still drain, through a small one.
  const std::unique_ptr<char[]> large(new (std::nothrow) char[kPumpBufferSize]);
  char small[4096];
  char* const buffer = large ? large.get() : small;
  const size_t size = large ? kPumpBufferSize : sizeof small;
  BoundedLog log(child->logFd);
  auto lastFlush = std::chrono::steady_clock::now();
  for (;;) {
    if (!outputReady(child->pipeReadFd, log)) {
      log.flush();
      lastFlush = std::chrono::steady_clock::now();
      continue;
    }
    const ssize_t n = ::read(child->pipeReadFd, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      log.flush();
      wakeFrameLoop();  // the game is most likely gone: the loop need not wait out its 0.2 s
      child->outputClosed.store(true, std::memory_order_release);
      return;
    }
    log.add(buffer, static_cast<size_t>(n));
    if (child->echo) writeAll(STDOUT_FILENO, buffer, static_cast<size_t>(n));
    const auto now = std::chrono::steady_clock::now();
    if (log.dirty() && now - lastFlush >= std::chrono::milliseconds(kTailFlushMilliseconds)) {
      log.flush();
      lastFlush = now;
    }
  }
}

// Opened without blocking so that a named pipe lying where the log should be
// cannot stop the launcher; the descriptor is made blocking again afterwards.
// Appending: a process left behind by the previous game may still be pumped
// into the log it truncated, and its lines then follow the new run's instead
// of overwriting them (or leaving a hole) at its own offset.
// The log may hold what the player typed into the game (a name, a code), so
// only its owner may read it: a new one is made 0600, and one of ours left
// wider by an older launcher is narrowed.
// On failure -1, with the open's errno in `error`.
int openLog(const std::filesystem::path& logFile, int& error) {
  const int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0600);
  error = fd < 0 ? errno : 0;
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  narrowToOwner(fd);
  return fd;
}

int32_t encodeExitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(WTERMSIG(status)));
  return 0;
}

// The pump thread is created before the child: if no thread can be had we
// fail with nothing started, instead of leaving a running game whose output
// nobody drains (it would block once the pipe is full).
Started startPumpedProcess(const std::string& program, const std::vector<std::string>& argv,
                           const std::filesystem::path& workingDirectory, const EnvironmentList& environment,
                           const std::filesystem::path& logFile, bool echo) {
  int pipeFds[2] = {-1, -1};
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {{}, trf("Cannot create the output pipe: %s", std::strerror(errno))};

  auto child = std::make_shared<ChildProcess::Shared>();
  child->pipeReadFd = pipeFds[0];  // closed with the record from here on
  child->echo = echo;
  std::promise<bool> go;
  try {
    child->pump = std::thread(pumpOutput, child, go.get_future());
  } catch (const std::system_error& e) {
    ::close(pipeFds[1]);
    return {{}, trf("Cannot start the output pump: %s", std::strerror(e.code().value()))};

  }

  pid_t pid = -1;
  int spawned = 0;
  {
    // The duplicates on 1 and 2 are inherited; the pipe's own descriptors are
    // close-on-exec, so the child keeps exactly 0 to 2 of this plumbing.
    SpawnSetup setup(false);
    setup.open(STDIN_FILENO, "/dev/null", O_RDONLY);
    setup.dup2(pipeFds[1], STDOUT_FILENO);
    setup.dup2(pipeFds[1], STDERR_FILENO);
    setup.workIn(workingDirectory);
    spawned = setup.spawn(pid, program, argv, environment);
  }
  ::close(pipeFds[1]);

  if (spawned != 0) {
    go.set_value(false);
    child->pump.join();
    return {{}, startError(program, spawned)};
  }
  child->pid = pid;
  // -1 is fine: the output is then drained and dropped, and the reason kept for the status.
  child->logFd = openLog(logFile, child->logError);  // published to the pump by the go-ahead
  go.set_value(true);
  return {ChildProcess(std::move(child)), {}};
}

}  // namespace

// ---------------------------------------------------------------------------
// Starting

Started startProcess(const std::string& program, const std::vector<std::string>& argv,
                     const std::filesystem::path& workingDirectory, const std::filesystem::path& logFile, bool echo) {
  return startPumpedProcess(program, argv, workingDirectory, startupEnvironment(), logFile, echo);
}

// The changes go into the game's own list, never into our environment, and
// stay there for the next game start: the game sees what it has always seen.
Started startGameProcess(const std::string& program, const std::string& argument,
                         const std::filesystem::path& workingDirectory, const std::vector<EnvChange>& env,
                         const std::filesystem::path& logFile, bool echo) {
  EnvironmentList& game = gameEnvironmentRecord();
  for (const EnvChange& change : env) applyEnvironmentChange(game, change);

  // In front on every start: the game's own libraries win over anything the
  // player's environment names.
  const std::string libraryFolder = (std::filesystem::path(program).parent_path() / "lib").string();
  const std::string old = environmentValue(game, "LD_LIBRARY_PATH").value_or("");
  const std::string value = old.empty() ? libraryFolder : libraryFolder + ":" + old;
  applyEnvironmentChange(game, {"LD_LIBRARY_PATH", value, false});

  return startPumpedProcess(program, {program, argument}, workingDirectory, game, logFile, echo);
}

// The log is opened by the spawn itself, so one that cannot be created fails
// the start with the spawn's error text. It is opened without blocking for the
// same reason as the game's log: the spawn waits until the child has opened it.
Started startLoggedProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& workingDirectory, const std::filesystem::path& logFile,
                           const std::vector<EnvChange>& env) {
  const std::vector<std::string> argv = programThenArgs(program, args);
  EnvironmentList environment = startupEnvironment();
  for (const EnvChange& change : env) applyEnvironmentChange(environment, change);
  const std::string logPath = logFile.string();
  pid_t pid = -1;
  int spawned = 0;
  {
    SpawnSetup setup(true);
    setup.open(STDIN_FILENO, "/dev/null", O_RDONLY);
    setup.open(STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK);
    setup.dup2(STDOUT_FILENO, STDERR_FILENO);
    setup.workIn(workingDirectory);
    spawned = setup.spawn(pid, program, argv, environment);
  }
  if (spawned != 0) return {{}, startError(program, spawned)};

  auto child = std::make_shared<ChildProcess::Shared>();
  child->pid = pid;
  return {ChildProcess(std::move(child)), {}};
}

int startInheritingProcess(const std::string& program, const std::vector<std::string>& args, pid_t& pid) {
  SpawnSetup setup(false);
  return setup.spawn(pid, program, programThenArgs(program, args), startupEnvironment());
}

int32_t waitForProcess(pid_t pid) {
  if (pid <= 0) return 0;
  int status = 0;
  pid_t waited = -1;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  return waited == pid ? encodeExitStatus(status) : 0;
}

// The command name (field 2) is in parentheses and may hold spaces and
// parentheses itself, so the fields are counted from its last ")": the state
// is field 3, the start time field 22.
uint64_t processStartTime(pid_t pid) {
  if (pid <= 0) return 0;
  ReadRules rules;
  rules.maxBytes = 4096;
  const ReadResult read = readOutsideFile("/proc/" + std::to_string(pid) + "/stat", rules);
  if (!read.ok()) return 0;
  const std::string& stat = read.bytes;
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::vector<std::string> fields;
  size_t at = close + 1;
  while (fields.size() < 20) {
    at = stat.find_first_not_of(' ', at);
    if (at == std::string::npos) return 0;
    const size_t end = stat.find(' ', at);
    fields.push_back(stat.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end;
  }
  if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X") return 0;
  return std::strtoull(fields[19].c_str(), nullptr, 10);
}

std::string startDetachedProcess(const std::string& program, const std::vector<std::string>& args,
                                 const std::filesystem::path& workingDirectory, const std::vector<EnvChange>& env) {
  ::chmod(program.c_str(), 0755);  // a downloaded file has no execute bit; a failure shows at the spawn
  const std::vector<std::string> argv = programThenArgs(program, args);
  EnvironmentList environment = startupEnvironment();
  for (const EnvChange& change : env) applyEnvironmentChange(environment, change);
  SpawnSetup setup(true);
  setup.open(STDIN_FILENO, "/dev/null", O_RDONLY);
  setup.workIn(workingDirectory);
  pid_t pid = -1;
  const int spawned = setup.spawn(pid, program, argv, environment);
  return spawned != 0 ? startError(program, spawned) : std::string();
}

namespace {

// The tools runQuietly is running, so that the launcher can stop them at
// exit: a fetch thread is detached and would otherwise leave its tool
// writing after we are gone. A pid is in the list from its spawn until it is
// reaped, and it is reaped only under the lock, so that a kill by pid never
// reaches a process that has taken a reaped tool's pid.
struct QuietTools {
  std::mutex mutex;
  std::vector<pid_t> running;
  bool stopped = false;  // stopQuietTools has run: no more tools
};

QuietTools& quietTools() {
  static QuietTools* tools = new QuietTools;  // never destroyed: detached threads may use it during exit
  return *tools;
}

// Reaps the tool when it has ended (or waits for it, with block); -1 while it runs.
int reapQuietTool(pid_t pid, bool block) {
  siginfo_t info {};
  int rc = 0;
  // Waiting without reaping, then reaping under the lock.
  do {
    rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
  } while (rc < 0 && errno == EINTR);
  if (rc == 0 && info.si_pid == 0) return -1;  // still running
  QuietTools& tools = quietTools();
  std::lock_guard<std::mutex> lock(tools.mutex);
  std::erase(tools.running, pid);
  int status = 0;
  pid_t waited = -1;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  return waited == pid ? status : 0x7f00;  // an exit status that is no success
}

}  // namespace

// Only an exit seen with status 0 is a success: when the wait itself fails we
// do not know how the tool ended, and the caller must not take its output as good.
bool runQuietly(const std::vector<std::string>& argv, const std::function<bool()>& giveUp) {
  if (argv.empty()) return false;
  // Searched on the PATH of the list the tool gets, not by posix_spawnp, which
  // would read our live environment.
  const EnvironmentList& environment = startupEnvironment();
  const std::string program = findProgramOnPath(argv[0], environment);
  if (program.empty()) return false;
  SpawnSetup setup(false);
  setup.open(STDIN_FILENO, "/dev/null", O_RDONLY);
  setup.open(STDOUT_FILENO, "/dev/null", O_WRONLY);
  setup.open(STDERR_FILENO, "/dev/null", O_WRONLY);
  pid_t pid = -1;
  {
    QuietTools& tools = quietTools();
    std::lock_guard<std::mutex> lock(tools.mutex);
    if (tools.stopped || setup.spawn(pid, program, argv, environment) != 0) return false;
    tools.running.push_back(pid);
  }

  int status = 0;
  if (giveUp) {
    // We look between short naps; the child is still ours to kill while we
    // have not reaped it, so its pid cannot belong to anyone else.
    for (;;) {
      status = reapQuietTool(pid, false);
      if (status != -1) break;
      if (giveUp()) {
        ::kill(pid, SIGKILL);
        reapQuietTool(pid, true);
        return false;
      }
      ::usleep(20 * 1000);
    }
  } else {
    status = reapQuietTool(pid, true);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool runQuietly(const std::vector<std::string>& argv, const std::atomic<bool>* stop) {
  if (!stop) return runQuietly(argv, std::function<bool()>());
  return runQuietly(argv, [stop] { return stop->load(std::memory_order_acquire); });
}

void stopQuietTools() {
  QuietTools& tools = quietTools();
  std::lock_guard<std::mutex> lock(tools.mutex);
  tools.stopped = true;
  for (const pid_t pid : tools.running) ::kill(pid, SIGKILL);
}

// ---------------------------------------------------------------------------
// Watching and releasing

ChildProcess::ChildProcess(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    close();
    shared_ = std::move(other.shared_);
  }
  return *this;
}

ChildProcess ChildProcess::following(pid_t pid) {
  auto shared = std::make_shared<Shared>();
  shared->pid = pid;
  shared->ours = false;
  return ChildProcess(std::move(shared));
}

pid_t ChildProcess::pid() const { return shared_ ? shared_->pid : -1; }

int ChildProcess::logError() const { return shared_ ? shared_->logError : 0; }

int ChildProcess::pipeFd() const { return shared_ ? shared_->pipeReadFd : -1; }

int ChildProcess::logFd() const { return shared_ ? shared_->logFd : -1; }

bool ChildProcess::pumped() const { return shared_ && shared_->pump.joinable(); }

void ChildProcess::stopGroup() {
  if (!shared_ || !shared_->ours || shared_->reaped || shared_->pid <= 0) return;
  ::kill(-shared_->pid, SIGTERM);
}

void stopFollowedGroup(pid_t leader, uint64_t startTime) {
  if (leader <= 0 || startTime == 0 || processStartTime(leader) != startTime) return;
  ::kill(-leader, SIGTERM);
}

bool ChildProcess::poll(int32_t& exitCode) {
  if (!shared_) return false;
  Shared& child = *shared_;
  // A handle without a real pid must never reach waitpid, where -1 or 0 would
  // reap some other child of ours.
  if (!child.reaped && child.pid > 0) {
    int status = 0;
    pid_t waited = -1;
    do {
      waited = ::waitpid(child.pid, &status, WNOHANG);
    } while (waited < 0 && errno == EINTR);
    if (waited == 0) return true;
    if (waited == child.pid) child.exitCode = encodeExitStatus(status);
  }
  child.reaped = true;
  exitCode = child.exitCode;
  return false;
}

void ChildProcess::close() {
  if (!shared_) return;
  if (shared_->pump.joinable()) shared_->pump.join();
  shared_.reset();
}

// The short wait lets the child's own last output reach the log before the
// caller moves on (a next game start truncates it).
void ChildProcess::release() {
  if (!shared_) return;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(kReleaseWaitSeconds);
  while (shared_->pump.joinable() && !shared_->outputClosed.load(std::memory_order_acquire) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!shared_->pump.joinable() || shared_->outputClosed.load(std::memory_order_acquire)) {
    close();
    return;
  }
  detach();
}

// The pump is detached before we let go: its own share keeps the record, the
// thread object included, until it ends.
void ChildProcess::detach() {
  if (!shared_) return;
  if (shared_->pump.joinable()) shared_->pump.detach();
  shared_.reset();
}

}  // namespace launcher
