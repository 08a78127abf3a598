// Helpers shared by the process and desktop tests: capturing one of our own
// standard descriptors into a file around a call, setting an environment
// variable for the length of a scope (as if the launcher had been started
// with it), and waiting (with a deadline) for a child or a file that a
// background process writes.
#pragma once

#include "process/child_environment.h"
#include "process/child_process.h"

#include "support/temp_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace process_testing {

namespace fs = std::filesystem;

// While alive, everything written to `fd` (1 or 2) lands in a file instead;
// text() stops the capture and returns what was written.
class DescriptorCapture {
 public:
  DescriptorCapture(int fd, const fs::path& file) : fd_(fd), file_(file) {
    std::fflush(nullptr);
    saved_ = ::dup(fd_);
    const int target = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (target >= 0) {
      ::dup2(target, fd_);
      ::close(target);
    }
  }
  ~DescriptorCapture() { stop(); }
  DescriptorCapture(const DescriptorCapture&) = delete;
  DescriptorCapture& operator=(const DescriptorCapture&) = delete;

  std::string text() {
    stop();
    return testing_support::readFile(file_);
  }

 private:
  void stop() {
    if (saved_ < 0) return;
    std::fflush(nullptr);
    ::dup2(saved_, fd_);
    ::close(saved_);
    saved_ = -1;
  }

  int fd_;
  fs::path file_;
  int saved_ = -1;
};

// Sets (or, with nullopt, removes) a variable and puts the old state back at
// the end of the scope. The launcher takes its environment once, at start-up,
// so each change is followed by a fresh take: the children then start as from
// a launcher started with it (and the game's earlier changes are forgotten).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
    launcher::recaptureEnvironment();
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
    launcher::recaptureEnvironment();
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Polls as the main loop does until the child has ended; -1 when it is still
// running after the deadline (the test then fails instead of hanging).
inline int64_t waitForEnd(launcher::ChildProcess& child, std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int32_t code = 0;
  while (child.poll(code)) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return static_cast<uint32_t>(code);
}

// True once the file exists and `ready` accepts its contents.
template <typename Ready>
bool waitForFile(const fs::path& file, Ready ready, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    if (fs::exists(file, ec) && ready(testing_support::readFile(file))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Every value of "key=value" lines, in order.
inline std::vector<std::string> valuesOf(const std::string& lines, const std::string& key) {
  std::vector<std::string> values;
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + "=", 0) == 0) values.push_back(line.substr(key.size() + 1));
  }
  return values;
}

inline std::string currentDirectory() {
  std::error_code ec;
  return fs::current_path(ec).string();
}

}  // namespace process_testing
