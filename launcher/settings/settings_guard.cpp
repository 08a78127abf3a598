// The guard around launcher.ini: reading it at start with what the last run
// left, saving at exit with a note when that fails.
#include "settings/settings_guard.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "base/text.h"
#include "common/files.h"
#include "settings/settings.h"
#include "state/launcher_state.h"
#include "base/translate.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

constexpr size_t kNoteMaxBytes = 64 * 1024;

// The note names the settings file it speaks of on its first line, so that a
// note in the shared state folder is shown only by the launcher it belongs to.
std::string noteText(const fs::path& file, const std::string& failure) {
  return file.string() + "\n" + oneLine(failure) + "\n";
}

// The failure the note at `note` tells about `file`; empty when there is none.
std::string readNote(const fs::path& note, const fs::path& file) {
  const ReadResult read = readOutsideFile(note, {.maxBytes = kNoteMaxBytes});
  if (!read.ok()) return {};
  const std::string_view text = read.bytes;
  const size_t end = text.find('\n');
  if (end == std::string_view::npos || text.substr(0, end) != file.string()) return {};
  return std::string(trimBlanks(text.substr(end + 1)));
}

// The failure the last exit noted, from either place; the notes are removed.
std::string takeUnsavedNote(const fs::path& file) {
  std::error_code ec;
  std::string failure = readNote(unsavedNoteBeside(file), file);
  if (!failure.empty()) fs::remove(unsavedNoteBeside(file), ec);
  const fs::path shared = unsavedNoteInStateFolder();
  if (const std::string there = readNote(shared, file); !shared.empty() && !there.empty()) {
    fs::remove(shared, ec);
    if (failure.empty()) failure = there;
  }
  return failure;
}

void setStatus(LauncherState& state, const std::string& text) {
  state.statusText = text;
  state.statusIsError = true;
}

}  // namespace

fs::path unsavedNoteBeside(const fs::path& file) { return fs::path(file.string() + ".unsaved"); }

fs::path unsavedNoteInStateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && *state == '/') return fs::path(state) / "quillon" / "unsaved_settings.txt";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return fs::path(home) / ".local" / "state" / "quillon" / "unsaved_settings.txt";
  return {};
}

constexpr const char* kKeptSettingsFormat =
    N_("launcher.ini could not be read (%s), so changes will not be saved. Restore default settings under Advanced "
       "to write a new one.");

std::string keptSettingsText(const std::string& reason) { return trf(kKeptSettingsFormat, reason.c_str()); }

void loadSettingsAtStart(LauncherState& state, const fs::path& file) {
  removeStraySettingsTemps(file);
  narrowToOwner(file);
  SettingsRead read = readSettingsFile(file);
  state.settings = std::move(read.settings);
  state.settingsKept = read.unreadable;
  const std::string lastExit = takeUnsavedNote(file);
  if (!lastExit.empty()) setStatus(state, trf("Your last settings changes were not saved: %s", lastExit.c_str()));
  // The file that cannot be read matters more now: it is what stops saving.
  if (read.unreadable) setStatus(state, keptSettingsText(read.reason));
}

int saveSettingsOf(const LauncherState& state, const fs::path& file) {
  if (state.settingsKept) return 0;
  return saveSettingsReporting(file, state.settings);
}

void saveSettingsAtExit(const LauncherState& state, const fs::path& file) {
  const int error = saveSettingsOf(state, file);
  if (error == 0) return;
  const std::string note = noteText(file, settingsSaveFailureText(error));
  if (replaceFileText(unsavedNoteBeside(file), note, {.ownerOnly = true}).ok()) return;
  const fs::path shared = unsavedNoteInStateFolder();
  if (shared.empty()) return;
  std::error_code ec;
  fs::create_directories(shared.parent_path(), ec);
  replaceFileText(shared, note, {.ownerOnly = true});
}

void releaseKeptSettings(LauncherState& state) {
  if (!state.settingsKept) return;
  state.settingsKept = false;
  // The status keptSettingsText made, in whichever language.
  if (startsLikeFormat(state.statusText, kKeptSettingsFormat)) {
    state.statusText.clear();
    state.statusIsError = false;
  }
}

}  // namespace launcher
