// The Saves section's texts and actions.
#include "page_logic/saves_options.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "play/save_steps.h"
#include "saves/save_jobs.h"
#include "settings/install_layout.h"

namespace launcher {

std::string sizeText(uint64_t bytes) {
  char text[32];
  if (bytes < 1024) std::snprintf(text, sizeof text, "%" PRIu64 " bytes", bytes);
  else if (bytes < 1024 * 1024) std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / 1024.0);
  else std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

BackupRow backupRow(const BackupEntry& entry) {
  BackupRow row;
  const std::time_t t = static_cast<std::time_t>(entry.time);
  std::tm tm{};
  localtime_r(&t, &tm);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
  row.when = when;
  row.size = entry.recordRead ? sizeText(entry.bytes()) : "?";
  if (!entry.recordRead) row.changed = "record unreadable";
  else if (entry.changed == "first backup" || entry.changed == "none") row.changed = entry.changed;
  else row.changed = entry.changed + " changed";
  return row;
}

void refreshSavesList(const LauncherState& state, SavesList& list, bool force) {
  if (!force && list.listedAt == state.saves.changes) return;
  const std::string chosenName =
      list.chosen >= 0 && list.chosen < static_cast<int>(list.entries.size()) ? list.entries[list.chosen].name : "";
  list.entries = listBackups(backupsFolder());
  list.listedAt = state.saves.changes;
  list.chosen = -1;
  for (size_t i = 0; i < list.entries.size(); ++i) {
    if (list.entries[i].name == chosenName) list.chosen = static_cast<int>(i);
  }
}

bool restoreAllowed(const LauncherState& state, const SavesList& list, std::string& why) {
  why.clear();
  if (state.game) why = "Close the game before restoring saves.";
  else if (saveJobRunning(state.saves)) why = "Wait for the backup to finish.";
  else if (state.gameExecutable.empty()) why = "Choose the game executable first: the cards lie beside it.";
  else if (list.chosen < 0 || list.chosen >= static_cast<int>(list.entries.size())) why = "Choose a backup.";
  return why.empty();
}

void restoreChosen(LauncherState& state, const SavesList& list) {
  std::string why;
  if (!restoreAllowed(state, list, why)) {
    state.saves.lastMessage = why;
    state.saves.lastMessageIsError = true;
    return;
  }
  restoreSaves(state, list.entries[static_cast<size_t>(list.chosen)]);
}

}  // namespace launcher
