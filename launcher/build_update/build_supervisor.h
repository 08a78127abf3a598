// The build's supervisor and its record. The build script runs in a session of
// its own and may outlive the launcher, and only a parent can wait for a
// process's exit status. So the launcher starts a small supervisor (its own
// program, in a helper mode) as the build's session leader; it starts the
// script with the session, output and environment it was given, waits for it,
// and keeps what it knows in build_status.txt beside build_output.txt. A
// launcher started later reads that record to follow the build and to learn
// how it ended. The disc setup runs qln_setup under the same supervisor, with
// its record in setup_status.txt (play/disc_setup.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

// The helper mode's first argument: QuillonLauncher --supervise-build
// <status file> <script> <script arguments...>
inline constexpr const char* kSuperviseBuildArgument = "--supervise-build";

// The record's file beside the output file.
std::filesystem::path buildStatusFileFor(const std::filesystem::path& outputFile);

// What build_status.txt holds. A pid counts only with its start time (field
// 22 of /proc/<pid>/stat), so a pid reused after a reboot or a long time never
// passes for the build.
struct BuildRecord {
  bool ended = false;          // false: the supervisor is waiting for the script
  pid_t scriptPid = 0;
  uint64_t scriptStart = 0;
  pid_t supervisorPid = 0;
  uint64_t supervisorStart = 0;
  int32_t exitCode = 0;        // the script's, once ended (0..255, or 0x80000000 | signal)
  int startError = 0;          // errno of a script that could not be started (ended, no script)
  bool reported = false;       // a launcher has shown the outcome

  bool operator==(const BuildRecord&) const = default;
};

// Written whole (a temporary file renamed over it); false when it cannot be.
bool writeBuildRecord(const std::filesystem::path& file, const BuildRecord& record);
// Nothing when the file is missing or does not read as a record.
std::optional<BuildRecord> readBuildRecord(const std::filesystem::path& file);

// The supervisor process still runs: same pid, same start time.
bool supervisorRuns(const BuildRecord& record);

// The helper mode: `args` are what follows kSuperviseBuildArgument. Starts the
// script, records it as running, waits for it and records its exit status.
// Returns the script's exit status (128 + n for death by signal n), or 1 when
// the script could not be started or the arguments are incomplete. A SIGTERM
// ends only the script (the whole group gets it when a copy is cancelled):
// the supervisor records its end and then ends.
int runBuildSupervisor(const std::vector<std::string>& args);

}  // namespace launcher
