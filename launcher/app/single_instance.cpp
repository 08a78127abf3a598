// The launcher folder's lock and the socket a later launcher knocks on.
#include "app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "common/frame_wake.h"

namespace launcher {

namespace {

constexpr const char* kLockName = "launcher.lock";
constexpr const char* kSocketName = "launcher.sock";

// The socket's address names the folder through our descriptor of it, so a
// folder of any path length fits in sun_path.
bool socketAddress(int folderFd, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const int n = std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", folderFd, kSocketName);
  return n > 0 && static_cast<size_t>(n) < sizeof address.sun_path;
}

int openFolder(const std::filesystem::path& folder) {
  return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

// Accepts knocks until told to stop through its pipe. A knock carries
// nothing: the connection itself is the request, so there is nothing to read.
struct LauncherFolderClaim::Listener {
  int socketFd = -1;
  int stopPipe[2] = {-1, -1};
  std::atomic<unsigned> knocks{0};
  std::thread thread;

  void run() {
    for (;;) {
      pollfd fds[2] = {{socketFd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) {
        if (fds[0].revents != 0) return;  // the socket failed
        continue;
      }
      const int connection = ::accept4(socketFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      ::close(connection);
      knocks.fetch_add(1);
      wakeFrameLoop();
    }
  }

  ~Listener() {
    if (thread.joinable()) {
      const char stop = 1;
      while (::write(stopPipe[1], &stop, 1) < 0 && errno == EINTR) {
      }
      thread.join();
    }
    for (int fd : {socketFd, stopPipe[0], stopPipe[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
};

LauncherFolderClaim::LauncherFolderClaim() = default;

LauncherFolderClaim::Result LauncherFolderClaim::claim(const std::filesystem::path& folder) {
  if (folderFd_ >= 0) ::close(folderFd_);
  folderFd_ = openFolder(folder);
  if (folderFd_ < 0) return Result::kUnguarded;
  // O_NOFOLLOW: a link planted under the lock's name is no lock of ours.
  lockFd_ = ::openat(folderFd_, kLockName, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0 && (errno == EACCES || errno == EROFS)) {
    lockFd_ = ::openat(folderFd_, kLockName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (lockFd_ < 0) return Result::kUnguarded;
  while (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const bool taken = errno == EWOULDBLOCK;
    ::close(lockFd_);
    lockFd_ = -1;
    return taken ? Result::kTaken : Result::kUnguarded;
  }

  // The folder is ours: a socket left by a launcher that was killed goes.
  ::unlinkat(folderFd_, kSocketName, 0);
  auto listener = std::make_unique<Listener>();
  sockaddr_un address{};
  listener->socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener->socketFd < 0 || !socketAddress(folderFd_, address) ||
      ::bind(listener->socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return Result::kFirst;  // still the only launcher here; later ones just cannot bring us forward
  }
  if (::listen(listener->socketFd, 8) != 0 || ::pipe2(listener->stopPipe, O_CLOEXEC) != 0) {
    ::unlinkat(folderFd_, kSocketName, 0);
    return Result::kFirst;
  }
  Listener* raw = listener.get();
  listener->thread = std::thread([raw] { raw->run(); });
  listener_ = std::move(listener);
  return Result::kFirst;
}

bool LauncherFolderClaim::takeShowRequest() {
  return listener_ != nullptr && listener_->knocks.exchange(0) != 0;
}

void LauncherFolderClaim::stopListening() {
  if (!listener_) return;
  listener_.reset();
  ::unlinkat(folderFd_, kSocketName, 0);
}

void LauncherFolderClaim::release() {
  stopListening();
  if (lockFd_ >= 0) ::close(lockFd_);  // lets go of the lock
  if (folderFd_ >= 0) ::close(folderFd_);
  lockFd_ = -1;
  folderFd_ = -1;
}

LauncherFolderClaim::~LauncherFolderClaim() { release(); }

bool askRunningLauncherToShow(const std::filesystem::path& folder, double seconds) {
  const int folderFd = openFolder(folder);
  if (folderFd < 0) return false;
  sockaddr_un address{};
  bool answered = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  if (socketAddress(folderFd, address)) {
    for (;;) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) break;
      answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      if (answered || std::chrono::steady_clock::now() >= deadline) break;
      // The launcher that holds the lock may not listen yet: it has just started.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ::close(folderFd);
  return answered;
}

}  // namespace launcher
