// The Saves section's texts and actions.
#include "page_logic/saves_options.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "base/translate.h"
#include "play/save_steps.h"
#include "saves/save_jobs.h"
#include "settings/install_layout.h"

namespace launcher {

std::string sizeText(uint64_t bytes) {
  // The English says "bytes" for any count under a KiB; other languages form their plurals.
  // TRANSLATORS: a size under a KiB.
  const unsigned long count = static_cast<unsigned long>(bytes);
  if (bytes < 1024) return trn("%lu bytes", "%lu bytes", count, count);
  // TRANSLATORS: a size in KiB ("4.0 KiB"); the decimal point may become a comma.
  if (bytes < 1024 * 1024) return trf("%.1f KiB", static_cast<double>(bytes) / 1024.0);
  // TRANSLATORS: a size in MiB ("16.0 MiB").
  return trf("%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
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
  // The backup's record says "first backup", "none" or the cards that changed ("mc0", "mc0, mc1").
  if (!entry.recordRead) row.changed = tr("record unreadable");
  else if (entry.changed == "first backup") row.changed = tr("first backup");
  else if (entry.changed == "none") row.changed = trc("no memory card changed", "none");
  // TRANSLATORS: %s names the memory cards that changed ("mc0, mc1").
  else row.changed = trf("%s changed", entry.changed.c_str());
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
  if (state.game) why = tr("Close the game before restoring saves.");
  else if (saveJobRunning(state.saves)) why = tr("Wait for the backup to finish.");
  else if (state.gameExecutable.empty()) why = tr("Choose the game executable first: the cards lie beside it.");
  else if (list.chosen < 0 || list.chosen >= static_cast<int>(list.entries.size())) why = tr("Choose a backup.");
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
