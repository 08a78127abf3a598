// The start-up copy of our environment, the game's own list, and the PATH
// search done against a list instead of against our live environment.
//
// The thread rule holds by construction: the copy is taken while the program
// starts, before main and so before any thread exists, and nothing in the
// launcher writes its environment afterwards (no setenv, unsetenv or putenv
// anywhere). So the update and LAN threads may call getenv, and the shell that
// system() and popen() start for the desktop tools sees exactly the start-up
// environment, while the game's changes live only in the game's own list.
#include "process/child_environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

extern char** environ;  // the process's environment (POSIX)

namespace launcher {


namespace {

// Where execvp and posix_spawnp look when PATH is not set.
constexpr const char* kDefaultPath = "/bin:/usr/bin";

struct Environments {
  EnvironmentList startup;
  EnvironmentList game;
};

EnvironmentList copyOfOurEnvironment() {
  EnvironmentList list;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) list.emplace_back(*entry);
  return list;
}

Environments& environments() {
  static Environments records = [] {
    Environments fresh;
    fresh.startup = copyOfOurEnvironment();
    fresh.game = fresh.startup;
    return fresh;
  }();
  return records;
}

// Taken during the program's static initialisation, before main runs.
[[maybe_unused]] const bool kTakenAtStart = (environments(), true);

bool isNameOf(const std::string& entry, std::string_view name) {
  return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
}

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

}  // namespace

const EnvironmentList& startupEnvironment() { return environments().startup; }

EnvironmentList& gameEnvironmentRecord() { return environments().game; }

void recaptureEnvironment() {
  Environments& records = environments();
  records.startup = copyOfOurEnvironment();
  records.game = records.startup;
}

std::optional<std::string> environmentValue(const EnvironmentList& list, std::string_view name) {
  for (const std::string& entry : list) {
    if (isNameOf(entry, name)) return entry.substr(name.size() + 1);
  }
  return std::nullopt;
}

void applyEnvironmentChange(EnvironmentList& list, const EnvChange& change) {
  if (change.name.empty() || change.name.find('=') != std::string::npos) return;
  if (change.remove) {
    std::erase_if(list, [&](const std::string& entry) { return isNameOf(entry, change.name); });
    return;
  }
  const std::string entry = change.name + "=" + change.value;
  for (std::string& existing : list) {
    if (isNameOf(existing, change.name)) {
      existing = entry;
      return;
    }
  }
  list.push_back(entry);
}

// An empty folder in PATH means the current directory, as for the shell.
std::string findProgramOnPath(const std::string& name, const EnvironmentList& list) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return name;
  const std::string path = environmentValue(list, "PATH").value_or(kDefaultPath);
  size_t start = 0;
  for (;;) {
    const size_t colon = path.find(':', start);
    const std::string folder = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
    if (isExecutableFile(candidate)) return candidate;
    if (colon == std::string::npos) return {};
    start = colon + 1;
  }
}

}  // namespace launcher
