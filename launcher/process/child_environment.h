// The environments our children start with. The launcher never edits its own
// environment: it takes a copy while the program starts and gives every child
// an explicit list built from that copy, so no thread can meet a setenv half
// done. The game's list also keeps the changes of every game start of the run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// One change of the game's environment: set name=value, or remove name.
struct EnvChange {
  std::string name;
  std::string value;
  bool remove = false;
};

// "NAME=value" entries, as `environ` holds them.
using EnvironmentList = std::vector<std::string>;

// The launcher's environment as the program started with it. The build
// script, the tools, the setup and the desktop's shell see this one.
const EnvironmentList& startupEnvironment();

// The game's environment: the start-up environment with the changes of every
// game start so far, so that turning co-op off after a co-op game still passes
// the earlier name and delay. Main thread only (startGameProcess).
EnvironmentList& gameEnvironmentRecord();

// Takes our own environment afresh as the start-up one and forgets the game's
// changes: what a launcher started just now would have. Only for a program
// that has no other thread yet; the launcher never calls it (its tests do,
// after changing their own environment).
void recaptureEnvironment();

// The value of `name` in the list; nullopt when it is not set.
std::optional<std::string> environmentValue(const EnvironmentList& list, std::string_view name);

// Sets or removes one variable in the list, as setenv and unsetenv would in
// our own environment: a set replaces the first entry of that name, a removal
// drops every entry of it, and a name they refuse (empty, or holding "=") is skipped.
void applyEnvironmentChange(EnvironmentList& list, const EnvChange& change);

// The file runQuietly starts for argv[0]: a name holding "/" as it is,
// otherwise the first executable regular file of that name in the folders of
// the list's PATH (the system's default path when PATH is not set). Empty when
// there is none.
std::string findProgramOnPath(const std::string& name, const EnvironmentList& list);

}  // namespace launcher
