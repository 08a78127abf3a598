// Starts tests/support/http_server.py on 127.0.0.1 over a folder for the
// duration of a test, and stops it afterwards; over HTTPS when given a
// certificate, and noting each request in a log file when given one.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

struct HttpServerOptions {
  std::filesystem::path certificate;  // with its key: HTTPS (PEM files)
  std::filesystem::path key;
  std::filesystem::path requestLog;   // each request's path, once answered
};

class HttpServer {
 public:
  // script: the path of http_server.py; root: the folder it serves.
  HttpServer(const std::filesystem::path& script, const std::filesystem::path& root,
             const HttpServerOptions& options = {})
      : https_(!options.certificate.empty()) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<std::string> args = {"python3", script.string()};
    if (https_) args.insert(args.end(), {"--tls", options.certificate.string(), options.key.string()});
    if (!options.requestLog.empty()) args.insert(args.end(), {"--log", options.requestLog.string()});
    args.push_back(root.string());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string line;
    char c = 0;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    if (!line.empty()) port_ = std::stoi(line);
  }
  ~HttpServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  bool ok() const { return port_ > 0; }
  std::string url(const std::string& path) const {
    return (https_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + "/" + path;
  }

 private:
  bool https_ = false;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace testing_support
