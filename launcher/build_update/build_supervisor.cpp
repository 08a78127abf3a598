// The build's supervisor (a helper mode of the launcher's own program) and the
// record it keeps in build_status.txt, one "key = value" line each.
#include "build_update/build_supervisor.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "common/files.h"
#include "base/text.h"
#include "process/child_process.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxRecordBytes = 4096;

bool readNumber(std::string_view text, long long& value) {
  if (text.empty()) return false;
  const std::string copy(text);
  char* end = nullptr;
  value = std::strtoll(copy.c_str(), &end, 10);
  return end != nullptr && *end == '\0';
}

bool readUnsigned(std::string_view text, uint64_t& value) {
  if (text.empty() || text[0] == '-') return false;
  const std::string copy(text);
  char* end = nullptr;
  value = std::strtoull(copy.c_str(), &end, 10);
  return end != nullptr && *end == '\0';
}

// One "key = value" line into the record; false for a value that does not read.
bool applyRecordLine(std::string_view key, std::string_view value, BuildRecord& r, bool& sawState) {
  long long number = 0;
  if (key == "state") {
    if (value != "running" && value != "ended") return false;
    r.ended = value == "ended";
    sawState = true;
  } else if (key == "script_start") {
    return readUnsigned(value, r.scriptStart);
  } else if (key == "supervisor_start") {
    return readUnsigned(value, r.supervisorStart);
  } else if (key == "script_pid" || key == "supervisor_pid" || key == "exit_code" || key == "start_error" ||
             key == "reported") {
    if (!readNumber(value, number)) return false;
    if (key == "script_pid") r.scriptPid = static_cast<pid_t>(number);
    else if (key == "supervisor_pid") r.supervisorPid = static_cast<pid_t>(number);
    else if (key == "exit_code") r.exitCode = static_cast<int32_t>(static_cast<uint32_t>(number));
    else if (key == "start_error") r.startError = static_cast<int>(number);
    else r.reported = number != 0;
  }
  return true;
}

// A SIGTERM to the run's process group (a disc copy the player cancelled)
// reaches the script too; we outlive it, so that its end is recorded and our
// own end means that the script has ended. A caught signal, unlike an ignored
// one, is back to its default in the script.
void onStopRequest(int) {}

}  // namespace

fs::path buildStatusFileFor(const fs::path& outputFile) { return outputFile.parent_path() / "build_status.txt"; }

bool writeBuildRecord(const fs::path& file, const BuildRecord& r) {
  std::string text;
  text += std::string("state = ") + (r.ended ? "ended" : "running") + "\n";
  text += "script_pid = " + std::to_string(r.scriptPid) + "\n";
  text += "script_start = " + std::to_string(r.scriptStart) + "\n";
  text += "supervisor_pid = " + std::to_string(r.supervisorPid) + "\n";
  text += "supervisor_start = " + std::to_string(r.supervisorStart) + "\n";
  if (r.ended) {
    text += "exit_code = " + std::to_string(static_cast<uint32_t>(r.exitCode)) + "\n";
    text += "start_error = " + std::to_string(r.startError) + "\n";
    text += "reported = " + std::string(r.reported ? "1" : "0") + "\n";
  }
  return replaceFileText(file, text);
}

// A record needs its state and a supervisor that can be told apart from any
// other process; anything less reads as no record at all.
std::optional<BuildRecord> readBuildRecord(const fs::path& file) {
  ReadRules rules;
  rules.maxBytes = kMaxRecordBytes;
  const ReadResult read = readOutsideFile(file, rules);
  if (!read.ok()) return std::nullopt;
  BuildRecord record;
  bool sawState = false;
  for (std::string_view line : splitLines(read.bytes)) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    if (!applyRecordLine(trimBlanks(line.substr(0, eq)), trimBlanks(line.substr(eq + 1)), record, sawState)) {
      return std::nullopt;
    }
  }
  if (!sawState || record.supervisorPid <= 0 || record.supervisorStart == 0) return std::nullopt;
  // What only an ended build has means nothing while it runs.
  if (!record.ended) {
    record.exitCode = 0;
    record.startError = 0;
    record.reported = false;
  }
  return record;
}

bool supervisorRuns(const BuildRecord& record) {
  return record.supervisorPid > 0 && record.supervisorStart != 0 &&
         processStartTime(record.supervisorPid) == record.supervisorStart;
}

// We were started in the build's own session with the output file as our
// standard output and error and the launcher's environment, in the launcher
// folder: the script inherits all of it. We write nothing to the output file
// ourselves; what we know goes into the record.
int runBuildSupervisor(const std::vector<std::string>& args) {
  if (args.size() < 2) return 1;
  const fs::path statusFile = args[0];
  const std::string script = args[1];
  const std::vector<std::string> scriptArgs(args.begin() + 2, args.end());

  struct sigaction stop {};
  stop.sa_handler = onStopRequest;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &stop, nullptr);

  BuildRecord record;
  record.supervisorPid = ::getpid();
  record.supervisorStart = processStartTime(record.supervisorPid);
  pid_t pid = -1;
  const int spawned = startInheritingProcess(script, scriptArgs, pid);
  if (spawned != 0) {
    record.ended = true;
    record.startError = spawned;
    writeBuildRecord(statusFile, record);
    return 1;
  }
  record.scriptPid = pid;
  record.scriptStart = processStartTime(pid);
  writeBuildRecord(statusFile, record);
  record.exitCode = waitForProcess(pid);
  record.ended = true;
  writeBuildRecord(statusFile, record);
  // Our own status stands for the script's when the record could not be
  // written: the same for a normal exit, 128 + n for death by signal n.
  return record.exitCode >= 0 ? record.exitCode : 128 + (record.exitCode & 0x7f);
}

}  // namespace launcher
