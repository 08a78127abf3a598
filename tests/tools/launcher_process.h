// The built launcher started for an end-to-end test: in its own folder, on the
// given X display, with a clean host environment (no Game Mode or Steam Deck
// variables unless the test asks for them). Killed if the test ends first.
// Its output, and that of what it starts, goes to the test's own unless an
// output file is given.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class LauncherProcess {
 public:
  // uiOverride: the value of QUILLON_LAUNCHER_UI, none when empty; extraEnv:
  // more "NAME=value" entries for this run; output: a file that gets its
  // standard output and error (appended), when not empty.
  LauncherProcess(const std::filesystem::path& program, const std::string& display, const std::string& uiOverride,
                  const std::vector<std::string>& extraEnv = {}, const std::filesystem::path& output = {})
      : LauncherProcess(std::vector<std::string>{program.string()}, display, uiOverride, extraEnv, output) {}

  // The same with a whole command line, for the launcher behind a prefix such
  // as `ip netns exec <name>`; argv[0] is a path.
  LauncherProcess(std::vector<std::string> argv, const std::string& display, const std::string& uiOverride,
                  const std::vector<std::string>& extraEnv, const std::filesystem::path& output = {}) {
    // An entry of extraEnv replaces ours of the same name (the first of two
    // would win).
    auto setByTest = [&](const std::string& name) {
      for (const std::string& extra : extraEnv) {
        if (extra.substr(0, extra.find('=')) == name) return true;
      }
      return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (name == "DISPLAY" || name == "QUILLON_LAUNCHER_UI" || name == "SteamDeck" || name == "SteamTenfoot" ||
          name == "GAMESCOPE_WAYLAND_DISPLAY" || name == "XDG_CURRENT_DESKTOP" || name == "ASAN_OPTIONS" ||
          setByTest(name)) {
        continue;
      }
      env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    // The GL driver keeps memory until the process ends; that is not ours to report.
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    if (!uiOverride.empty()) env.push_back("QUILLON_LAUNCHER_UI=" + uiOverride);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!output.empty()) {
      posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    started_ = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
  }

  ~LauncherProcess() {
    if (started_ && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  LauncherProcess(const LauncherProcess&) = delete;
  LauncherProcess& operator=(const LauncherProcess&) = delete;

  bool started() const { return started_; }

  bool running() {
    int status = 0;
    if (started_ && !exited_ && waitpid(pid_, &status, WNOHANG) == pid_) exited_ = true, status_ = status;
    return started_ && !exited_;
  }

  // Waits up to `seconds` for the launcher to end; true when it did (its wait
  // status is then in status()).
  bool waitForExit(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exited_;
  }
  int status() const { return status_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
  bool exited_ = false;
  int status_ = 0;
};
