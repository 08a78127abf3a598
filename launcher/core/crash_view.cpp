// The crash dialog's and the support-file dialog's logic.
#include "core/crash_view.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "base/translate.h"
#include "core/home_logic.h"
#include "core/host_env.h"
#include "settings/install_layout.h"
#include "support_file/support_file_run.h"

namespace launcher {

namespace {

// Only the log's last 64 KiB is read, so a huge log costs at most this much memory and reading.
constexpr size_t kTailBytes = 64 * 1024;
constexpr size_t kLineMaxBytes = 400;

// Caps the output at 400 bytes, not the input; a tab adds four spaces toward that cap, and every
// byte below 0x20 or equal to 0x7F becomes one space.
std::string safeLine(const std::string& line) {
  std::string out;
  out.reserve(std::min(line.size(), kLineMaxBytes));
  for (char c : line) {
    if (out.size() >= kLineMaxBytes) break;
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\t') out += "    ";
    else if (u < 0x20 || u == 0x7F) out += ' ';
    else out += c;
  }
  return out;
}

}  // namespace

std::string signalWords(int signal) {
  struct Name {
    int signal;
    const char* words;
  };
  static const Name kNames[] = {
      // TRANSLATORS: how a program ended, shown in "The game crashed (%s)."
      {SIGSEGV, N_("segmentation fault")}, {SIGABRT, N_("aborted")},
      {SIGBUS, N_("bus error")},           {SIGFPE, N_("arithmetic error")},
      {SIGILL, N_("illegal instruction")}, {SIGKILL, N_("killed")},
      {SIGTERM, N_("terminated")},         {SIGINT, N_("interrupted")},
      {SIGTRAP, N_("trace trap")},         {SIGSYS, N_("bad system call")},
      {SIGPIPE, N_("broken pipe")},        {SIGHUP, N_("hang-up")},
      {SIGQUIT, N_("quit")},               {SIGXCPU, N_("CPU time limit")},
      {SIGXFSZ, N_("file size limit")},
  };
  // Linear search of the table; a number not in it falls through to the numbered "signal %d"
  // wording.
  for (const Name& n : kNames) {
    if (n.signal == signal) return tr(n.words);
  }
  // TRANSLATORS: %d is the number of a signal without a name.
  return trf("signal %d", signal);
}

std::string crashHeadline(int32_t exitCode) {
  // A set top bit marks an end by signal, whose number is the low seven bits: 0x80000009 gives
  // signalWords(9).
  const uint32_t code = static_cast<uint32_t>(exitCode);
  // TRANSLATORS: %s is how it ended ("segmentation fault").
  if (code & 0x80000000u) return trf("The game crashed (%s).", signalWords(static_cast<int>(code & 0x7F)).c_str());
  return gameExitMessage(exitCode);
}

std::vector<std::string> readLogTail(const std::filesystem::path& log, size_t maxLines) {
  std::vector<std::string> lines;
  // O_NONBLOCK keeps the open from hanging when the path is a FIFO, and O_CLOEXEC keeps the
  // descriptor out of child processes.
  const int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return lines;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  // For a 100000-byte log, start is 100000 - 65536 = 34464; a smaller file is read from 0.
  const off_t start = size > static_cast<off_t>(kTailBytes) ? size - static_cast<off_t>(kTailBytes) : 0;
  std::string text;
  if (size > 0 && ::lseek(fd, start, SEEK_SET) == start) {
    text.resize(static_cast<size_t>(size - start));
    const ssize_t got = ::read(fd, text.data(), text.size());
    // One read only: a short read keeps what arrived, and a failed one (-1) leaves the text empty.
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  }
  ::close(fd);
  size_t from = 0;
  // A read that began mid-file likely starts inside a line, so text up to the first newline is
  // dropped; with no newline at all, everything is kept.
  if (start > 0) from = text.find('\n') == std::string::npos ? 0 : text.find('\n') + 1;  // a cut first line goes
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    // CRLF logs lose the carriage return before the control-character pass would turn it into a
    // trailing space.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(safeLine(line));
    from = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // Keeps the last maxLines lines, dropping from the front.
  if (lines.size() > maxLines) lines.erase(lines.begin(), lines.end() - static_cast<long>(maxLines));
  return lines;
}

void noteGameCrash(LauncherState& state, int32_t exitCode) {
  GameCrash& crash = state.crash;
  // Reset first, so a clean exit (code 0) leaves no stale crash from an earlier run.
  crash = GameCrash{};
  if (exitCode == 0) return;
  crash.exitCode = exitCode;
  crash.headline = crashHeadline(exitCode);
  // Without a known executable there is no log path, and then no tail is read.
  crash.log = state.gameExecutable.empty() ? std::filesystem::path() : gameLogOf(state.gameExecutable);
  crash.logTail = crash.log.empty() ? std::vector<std::string>() : readLogTail(crash.log, 200);
}

// Also clears a pending request when the last run did not crash.
void openCrashDialog(LauncherState& state) { state.crash.dialogRequest = state.crash.exitCode != 0; }

CrashButtons crashButtons(const LauncherState& state) {
  CrashButtons buttons;
  // The log button is hidden in game mode even when a log exists.
  buttons.openLog = !state.gameMode && !state.crash.log.empty();
  return buttons;
}

SupportInputs supportInputsFor(const LauncherState& state) {
  SupportInputs in;
  in.launcherFolder = launcherFolder();
  in.gameExecutable = state.gameExecutable;
  in.setupTool = setupToolFile();
  in.mods = state.modList;
  in.window.glRenderer = state.gl.renderer;
  in.window.glVersion = state.gl.version;
  in.window.glVendor = state.gl.vendor;
  in.window.screenWidth = state.monitorWidth;
  in.window.screenHeight = state.monitorHeight;
  in.window.scale = state.uiScale;
  in.window.gameMode = state.gameMode;
  in.window.steamDeck = isSteamDeck(processEnvironment(), kDmiProductNameFile);
  const char* home = std::getenv("HOME");
  std::error_code ec;
  const std::filesystem::path eos = eosIniFile();
  // A missing HOME becomes an empty string, and the EOS file is passed only if it exists; an error
  // from exists counts as absent.
  in.mask = secretMaskFor(home ? home : "", state.settings.net_code, state.settings.net_name,
                          std::filesystem::exists(eos, ec) ? eos : std::filesystem::path());
  return in;
}

void askForSupportFile(LauncherState& state) {
  // While a save is running, its pending outcome is kept; otherwise the last outcome is cleared so
  // the dialog opens fresh.
  if (!supportFileRunning(state.support)) {
    state.support.saved.clear();
    state.support.error.clear();
  }
  state.support.dialogRequest = true;
}

void saveSupportFile(LauncherState& state) {
  startSupportFile(state.support, supportInputsFor(state), launcherFolder());
}

void pollSupportFile(LauncherState& state) { takeSupportFile(state.support); }

std::string supportFileOutcome(const SupportFileRun& run) {
  // An error wins over a saved path when both are set.
  if (!run.error.empty()) return trf("The support file could not be saved: %s", run.error.c_str());
  // TRANSLATORS: %s is the path of the file written.
  if (!run.saved.empty()) return trf("Saved as %s. Attach it when you ask for help.", run.saved.string().c_str());
  return {};
}

}  // namespace launcher
