// The file picker as a polled child. The shell runs chooseFile's command line
// with its standard output on a pipe; a watcher thread reads the pipe and
// reaps the shell, then publishes the answer with one atomic store and wakes
// the frame loop. The main thread only ever looks at that flag, so nothing it
// does waits on the dialog.
#include "process/file_dialog.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "common/frame_wake.h"
#include "process/desktop.h"
#include "base/translate.h"

extern char** environ;  // the process's environment (POSIX)

namespace launcher {

struct FileDialogRun {
  pid_t pid = -1;
  int readFd = -1;
  std::string output;             // written by the watcher before `ended`
  std::atomic<bool> ended{false};
};

namespace {

// How often the watcher looks whether the shell has gone while its output
// pipe stays open (a helper the dialog left behind may hold it).
constexpr int kReapCheckMs = 100;

bool reapWithoutWaiting(pid_t pid) {
  int status = 0;
  pid_t waited = -1;
  do {
    waited = ::waitpid(pid, &status, WNOHANG);
  } while (waited < 0 && errno == EINTR);
  return waited != 0;  // the child, or an error: either way nothing is left to wait for
}

void reapWaiting(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Reads until the pipe closes and the shell has ended; once the shell has
// ended, whatever is still in the pipe is the whole answer.
void watchDialog(const std::shared_ptr<FileDialogRun>& run) {
  bool reaped = false;
  char block[4096];
  for (;;) {
    pollfd p{run->readFd, POLLIN, 0};
    const int ready = ::poll(&p, 1, reaped ? 0 : kReapCheckMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0) {
      const ssize_t n = ::read(run->readFd, block, sizeof block);
      if (n > 0) {
        run->output.append(block, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (!reaped) reapWaiting(run->pid);  // end of file: the shell is ending
      break;
    }
    if (reaped) break;  // gone, and nothing more waits in the pipe
    reaped = reapWithoutWaiting(run->pid);
  }
  ::close(run->readFd);
  run->readFd = -1;
  while (!run->output.empty() && (run->output.back() == '\n' || run->output.back() == '\r')) run->output.pop_back();
  run->ended.store(true, std::memory_order_release);
  wakeFrameLoop();
}

// The shell with the command line, standard input from /dev/null and standard
// output into the pipe's write end; 0 or the spawn's error code.
int spawnShell(const std::string& line, int writeFd, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int rc = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, writeFd, STDOUT_FILENO);
  if (rc == 0) {
    const std::string shell = "/bin/sh";
    std::vector<char*> argv{const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(line.c_str()),
                            nullptr};
    // Our own environment, as popen would hand it: the launcher never changes it.
    rc = posix_spawn(&pid, shell.c_str(), &actions, nullptr, argv.data(), environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

}  // namespace

FileDialog::~FileDialog() = default;

bool FileDialog::start(const std::string& title, std::string& error) {
  error.clear();
  if (open()) return false;
  const std::string line = fileChooserCommand(title);
  if (line.empty()) return false;

  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = trf("Cannot open the file dialog: %s", std::strerror(errno));
    return false;
  }
  auto run = std::make_shared<FileDialogRun>();
  const int spawned = spawnShell(line, fds[1], run->pid);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    error = trf("Cannot open the file dialog: %s", std::strerror(spawned));
    return false;
  }
  run->readFd = fds[0];
  try {
    // Detached: a launcher that quits with the dialog open must not wait for
    // it; the watcher keeps its own share of the record.
    std::thread(watchDialog, run).detach();
  } catch (const std::system_error&) {
    // Without a watcher we must not block: the dialog's answer is lost (its
    // pipe closes under it) and the player is told to try again.
    ::close(fds[0]);
    reapWithoutWaiting(run->pid);
    error = tr("Cannot open the file dialog: the system has no thread to spare.");

    return false;
  }
  run_ = std::move(run);
  return true;
}

bool FileDialog::open() const { return run_ != nullptr; }

bool FileDialog::takeAnswer(std::string& chosen) {
  if (!run_ || !run_->ended.load(std::memory_order_acquire)) return false;
  chosen = run_->output;
  run_.reset();
  return true;
}

}  // namespace launcher
