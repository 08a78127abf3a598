// qln_setup run from the launcher: its start, its progress, its end.
#include "play/disc_setup.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/files.h"
#include "base/progress_line.h"
#include "base/text.h"
#include "build_update/build_supervisor.h"
#include "play/game_executable.h"
#include "process/child_process.h"
#include "settings/install_layout.h"
#include "state/launcher_state.h"
#include "base/translate.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// qln_setup's messages come last in its output; a disc of many files writes
// many step lines before them, so only the end of the file is read.
constexpr off_t kMessageTail = 64 * 1024;
// A status longer than this helps nobody; the whole output stays in the file.
constexpr size_t kMaxMessages = 4000;

// qln_setup's lines for a disc that is fine and a copy that is done, in English
// or in the language we passed it: they are no message for the player. The
// formats are qln_setup's own (the same texts, so one translation serves both);
// a line is known by what comes before the first directive.
bool isSetupSuccessLine(std::string_view text) {
  for (const char* format : {N_("Disc OK: Hearthmoor (Europe, %s)\n"), N_("Disc OK: %s (%s), read from %s."),
                             N_("Game files ready in %s\n")}) {
    if (startsLikeFormat(text, format, 4)) return true;
  }
  return false;
}

bool endsWithIgnoringCase(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && lowerAscii(std::string_view(text).substr(text.size() - end.size())) == end;
}

// The text cut to at most `size` bytes, never inside a UTF-8 sequence.
std::string cutText(const std::string& text, size_t size) {
  if (text.size() <= size) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return text.substr(0, size);
}

// The last bytes of the file, from the start of a line.
std::string readTail(const fs::path& file) {
  struct stat st {};
  ReadStatus status = ReadStatus::kFailed;
  const int fd = openOutsideFile(file, st, status);
  if (fd < 0) return {};
  std::string bytes;
  const off_t from = st.st_size > kMessageTail ? st.st_size - kMessageTail : 0;
  if (::lseek(fd, from, SEEK_SET) == from) {
    std::array<char, 8192> buffer{};
    ssize_t n = 0;
    while ((n = readRetrying(fd, buffer.data(), buffer.size())) > 0) {
      bytes.append(buffer.data(), static_cast<size_t>(n));
      if (bytes.size() > static_cast<size_t>(2 * kMessageTail)) break;  // it grows: enough
    }
  }
  ::close(fd);
  if (from > 0) {
    const size_t firstLine = bytes.find('\n');
    bytes.erase(0, firstLine == std::string::npos ? bytes.size() : firstLine + 1);
  }
  return bytes;
}

// Where the copy goes: "extracted" beside qln_setup or, when that is a link
// (to a folder on another disk, say), the folder it points to. The partial
// copy then lies beside that folder, the move into place is a rename on its
// disk, and the link stays as it is.
fs::path copyTarget(const fs::path& extracted) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(extracted, ec))) return extracted;
  fs::path target = fs::canonical(extracted, ec);
  if (ec) {  // a link to a folder not made yet: where it would be
    fs::path link = fs::read_symlink(extracted, ec);
    if (ec) return extracted;
    if (link.is_relative()) link = extracted.parent_path() / link;
    target = fs::weakly_canonical(link, ec);
    if (ec) return extracted;
  }
  if (!target.has_filename() || target == target.root_path()) return extracted;
  return target;
}

// The copy's record, kept by its supervisor beside the output.
constexpr const char* kSetupStatusName = "setup_status.txt";

struct SetupPaths {
  fs::path tool, extracted, staging, output, status;
};

SetupPaths setupPaths(const LauncherState& state) {
  const fs::path folder = discSetupFolder(state);
  const fs::path extracted = copyTarget(folder / extractedFolder().filename());
  fs::path staging = folder / setupStagingFolder().filename();
  if (extracted != folder / extractedFolder().filename()) {
    staging = extracted.parent_path() / (extracted.filename().string() + ".partial");
  }
  return {folder / setupToolFile().filename(), extracted, staging, folder / setupOutputFile().filename(),
          folder / kSetupStatusName};
}

// True while the copy runs. Our own supervisor is polled as our child; a
// followed one is looked for by its pid and start time.
bool setupRuns(DiscSetupRun& setup, int32_t& supervisorExit) {
  if (!setup.followed) return setup.run.child.poll(supervisorExit);
  return setup.supervisorStart != 0 && processStartTime(setup.run.child.pid()) == setup.supervisorStart;
}

// How a copy ended: qln_setup's exit code, or the error of its start, from
// its supervisor's record when there is one for this supervisor.
struct SetupEnd {
  int32_t exitCode = 0;
  int startError = 0;
  bool unseen = false;  // a followed copy that left no record: nobody saw how it ended
};

SetupEnd endOfSetup(const DiscSetupRun& setup, const fs::path& statusFile, int32_t supervisorExit) {
  std::optional<BuildRecord> record = readBuildRecord(statusFile);
  if (record && record->ended && record->supervisorPid == setup.run.child.pid() &&
      (setup.supervisorStart == 0 || record->supervisorStart == setup.supervisorStart)) {
    record->reported = true;
    writeBuildRecord(statusFile, *record);
    return {record->exitCode, record->startError, false};
  }
  if (setup.followed) return {1, 0, true};
  return {supervisorExit, 0, false};
}

void removeQuietly(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// The executable in a finished copy: a file at its top named like it.
fs::path executableIn(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path path = it->path();
    if (isGameExecutableName(path.filename().string()) && isElfFile(path)) return path;
  }
  return {};
}

void setStatus(LauncherState& state, const std::string& text, bool isError) {
  state.statusText = text;
  state.statusIsError = isError;
}

// The copy is in place: it becomes the game executable. The setting stays
// empty when the search finds this very copy (the launcher folder may move);
// otherwise it names it.
void useSetUpFiles(LauncherState& state, const fs::path& extracted, const fs::path& keptAs) {
  const fs::path executable = executableIn(extracted);
  if (executable.empty()) {
    setStatus(state, trf("qln_setup finished, but %s holds no SLES_246.80.", extracted.c_str()), true);
    return;
  }
  state.gameExecutable = executable;
  std::error_code ec;
  const fs::path found = findGameExecutable();
  const bool searchFindsIt = !found.empty() && fs::equivalent(found, executable, ec);
  state.settings.elf = searchFindsIt ? std::string() : executable.string();
  if (keptAs.empty()) {
    state.statusText.clear();
    state.statusIsError = false;
  } else {
    setStatus(state, trf("The disc is set up. The earlier extracted folder is kept as %s.", keptAs.filename().c_str()),
              false);
  }
  state.focusRequest = true;  // on to BUILD GAME
}

std::string cannotStart(const fs::path& tool, int error) {
  // TRANSLATORS: %1$s is a program's name, %2$s the system's reason.
  return trf("Cannot start %s: %s", tool.filename().c_str(), std::strerror(error));
}

void finishSetup(LauncherState& state, const SetupEnd& end) {
  DiscSetupRun& setup = state.discSetup;
  const SetupPaths paths = setupPaths(state);
  const bool cancelled = setup.cancelRequested;
  setup.cancelRequested = false;
  if (cancelled) {
    removeQuietly(paths.staging);
    if (state.gameExecutable.empty()) setStatus(state, tr(kGameFilesNotFound), true);
    state.focusRequest = true;
    return;
  }
  if (end.exitCode != 0 || end.startError != 0) {
    removeQuietly(paths.staging);
    const std::string messages = setupMessages(paths.output);
    if (end.startError != 0) {
      setup.failure = cannotStart(paths.tool, end.startError);
    } else if (end.unseen && messages.empty()) {
      setup.failure = tr("qln_setup stopped unexpectedly. setup_output.txt has the details.");
    } else {
      setup.failure = setupFailureText(end.exitCode, messages);
    }
    setup.failureStatus = setupFailureStatus(setup.failure);
    setStatus(state, setup.failureStatus, true);
    return;
  }
  fs::path keptAs;
  std::string error;
  if (!installSetUpFiles(paths.staging, paths.extracted, keptAs, error)) {
    // TRANSLATORS: %1$s is a folder, %2$s what went wrong (a sentence of its own, in lower case).
    setStatus(state, trf("The disc is copied to %s, but %s", paths.staging.c_str(), error.c_str()), true);
    return;
  }
  useSetUpFiles(state, paths.extracted, keptAs);
}

// Stops the copy with everything it started: our own supervisor as our child,
// an earlier launcher's by its pid and start time.
void stopSetup(DiscSetupRun& setup) {
  if (setup.followed) stopFollowedGroup(setup.run.child.pid(), setup.supervisorStart);
  else setup.run.child.stopGroup();
}

}  // namespace

bool isDiscImageName(const std::string& fileName) {
  for (const char* end : {".iso", ".bin", ".img", ".cue", ".chd"}) {
    if (fileName.size() > std::string_view(end).size() && endsWithIgnoringCase(fileName, end)) return true;
  }
  return false;
}

bool discSetupChoosable(const fs::path& path, bool isFolder) {
  if (!isFolder) return isDiscImageName(path.filename().string());
  std::error_code ec;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    if (isGameExecutableName(it->path().filename().string())) return true;
  }
  return false;
}

bool discSetupRunning(const LauncherState& state) { return state.discSetup.run.running(); }

fs::path discSetupFolder(const LauncherState& state) {
  return state.discSetup.folder.empty() ? launcherFolder() : state.discSetup.folder;
}

bool setupToolPresent(const LauncherState& state) {
  std::error_code ec;
  return fs::is_regular_file(setupPaths(state).tool, ec);
}

bool discSetupOffered(const LauncherState& state, bool toolPresent) {
  return toolPresent && state.gameExecutable.empty() && !discSetupRunning(state) && !state.build.run.running();
}

void startDiscSetup(LauncherState& state, const fs::path& disc) {
  DiscSetupRun& setup = state.discSetup;
  if (setup.run.running() || state.build.run.running() || disc.empty()) return;
  const SetupPaths paths = setupPaths(state);
  const fs::path& staging = paths.staging;
  if (::access(paths.tool.c_str(), X_OK) != 0) {
    const std::string error = cannotStart(paths.tool, errno);
    setStatus(state, error, true);
    setup.failure = error;
    setup.failureStatus = error;
    return;
  }
  std::error_code ec;
  fs::remove_all(staging, ec);
  if (ec) {
    setStatus(state, trf("Cannot remove %s: %s", staging.c_str(), ec.message().c_str()), true);
    return;
  }
  setup.disc = disc;
  setup.cancelRequested = false;
  setup.followed = false;
  setup.supervisorStart = 0;
  setup.run.restart(paths.output, tr(kReadingTheDisc), kDiscSetupReadInterval);
  setup.failure.clear();
  setup.failureStatus.clear();
  // An absolute path can never be taken for qln_setup's "--check".
  const fs::path discArgument = disc.is_absolute() ? disc : fs::absolute(disc, ec);
  // Under the supervisor the copy outlives a launcher that is killed, and a
  // launcher started later learns from its record how it ended. Without one
  // (a caller that is no launcher) qln_setup is our child itself.
  // qln_setup speaks the language the launcher speaks now (the supervisor
  // passes its environment on).
  const std::vector<EnvChange> language = {{"LANGUAGE", currentLanguage()}};
  Started started =
      setup.supervisor.empty()
          ? startLoggedProcess(paths.tool.string(), {discArgument.string(), staging.string()}, discSetupFolder(state),
                               paths.output, language)
          : startLoggedProcess(setup.supervisor.string(),
                               {kSuperviseBuildArgument, paths.status.string(), paths.tool.string(),
                                discArgument.string(), staging.string()},
                               discSetupFolder(state), paths.output, language);
  if (!started) {
    setStatus(state, started.error, true);
    setup.failure = started.error;
    setup.failureStatus = started.error;
    return;
  }
  setup.run.child = std::move(started.child);
  setup.supervisorStart = processStartTime(setup.run.child.pid());
  setup.cancelFocusRequest = true;
  state.statusText.clear();
  state.statusIsError = false;
}

void cancelDiscSetup(LauncherState& state) {
  DiscSetupRun& setup = state.discSetup;
  if (!setup.run.running() || setup.cancelRequested) return;
  setup.cancelRequested = true;
  stopSetup(setup);
}

void abandonDiscSetup(LauncherState& state, double seconds) {
  DiscSetupRun& setup = state.discSetup;
  if (!setup.run.child) return;
  stopSetup(setup);
  int32_t exitCode = 0;
  for (int waited = 0; setupRuns(setup, exitCode) && waited < seconds * 100; ++waited) ::usleep(10000);
  setup.run.child.close();  // a qln_setup that outlived the wait is left to end by itself
  setup.followed = false;
  removeQuietly(setupPaths(state).staging);
}

void followRunningSetup(LauncherState& state) {
  DiscSetupRun& setup = state.discSetup;
  if (setup.run.running()) return;
  const SetupPaths paths = setupPaths(state);
  std::optional<BuildRecord> record = readBuildRecord(paths.status);
  if (!record) return;
  if (!record->ended) {
    if (!supervisorRuns(*record)) return;  // stopped with the launcher that watched it
    setup.run.restart(paths.output, tr(kReadingTheDisc), kDiscSetupReadInterval);
    setup.run.child = ChildProcess::following(record->supervisorPid);
    setup.followed = true;
    setup.supervisorStart = record->supervisorStart;
    setup.cancelRequested = false;
    setup.failure.clear();
    setup.failureStatus.clear();
    state.statusText.clear();
    state.statusIsError = false;
    return;
  }
  if (record->reported) return;
  // It ended while no launcher watched: a good copy goes in place now, a
  // failure is shown once.
  record->reported = true;
  writeBuildRecord(paths.status, *record);
  const SetupEnd end{record->exitCode, record->startError, false};
  std::error_code ec;
  if (end.exitCode == 0 && end.startError == 0 && !fs::is_directory(paths.staging, ec)) return;  // nothing left
  finishSetup(state, end);
}

void pollDiscSetup(LauncherState& state, double now) {
  DiscSetupRun& setup = state.discSetup;
  ProgressRun& run = setup.run;
  if (!run.running()) return;
  int32_t exitCode = 0;
  const bool running = setupRuns(setup, exitCode);
  // The read that sees the end ignores the interval: the bar ends where the copy did.
  ProgressSummary output;
  if (!run.readWhenDue(now, !running, output) || running) return;
  const SetupEnd end = endOfSetup(setup, setupPaths(state).status, exitCode);
  run.child.close();
  setup.followed = false;
  finishSetup(state, end);
}

std::string setupMessages(const fs::path& outputFile) {
  const std::string tail = readTail(outputFile);
  std::string messages;
  for (const std::string_view raw : splitLines(tail)) {
    const progress::ProgressLine line = progress::classifyProgressLine(raw);
    if (line.kind != progress::ProgressLine::kMessage || line.text.empty()) continue;
    if (isSetupSuccessLine(line.text)) continue;
    if (!messages.empty()) messages += '\n';
    messages += line.text;
  }
  if (messages.size() > kMaxMessages) messages = cutText(messages, kMaxMessages) + "...";
  return messages;
}

std::string setupFailureText(int32_t exitCode, const std::string& messages) {
  if (!messages.empty()) return messages;
  if (exitCode & 0x80000000) {
    return trf("qln_setup stopped unexpectedly (signal %d). setup_output.txt has the details.",
               static_cast<int>(exitCode & 0x7fffffff));
  }
  return trf("qln_setup failed (exit code %d). setup_output.txt has the details.", static_cast<int>(exitCode));
}

std::string setupFailureStatus(const std::string& failure) {
  std::string status;
  for (const std::string_view line : splitLines(failure)) {
    if (!status.empty()) status += "  -  ";
    status += line;
  }
  return status;
}

bool installSetUpFiles(const fs::path& staging, const fs::path& extracted, fs::path& keptAs, std::string& error) {
  keptAs.clear();
  std::error_code ec;
  const fs::file_status existing = fs::symlink_status(extracted, ec);
  if (fs::exists(existing)) {
    if (fs::is_directory(existing) && fs::is_empty(extracted, ec) && !ec) {
      fs::remove(extracted, ec);
    } else {
      fs::path old = extracted;
      old += ".old";
      for (int n = 2; fs::exists(fs::symlink_status(old, ec)); ++n) {
        old = extracted;
        old += ".old" + std::to_string(n);
      }
      fs::rename(extracted, old, ec);
      if (ec) {
        error = trf("the earlier %s could not be moved aside: %s.", extracted.c_str(), ec.message().c_str());
        return false;
      }
      keptAs = old;
    }
  }
  fs::rename(staging, extracted, ec);
  if (ec) {
    error = trf("it could not be renamed to %s: %s.", extracted.c_str(), ec.message().c_str());
    if (!keptAs.empty()) {
      std::error_code back;
      fs::rename(keptAs, extracted, back);
      if (!back) keptAs.clear();
    }
    return false;
  }
  return true;
}

}  // namespace launcher
