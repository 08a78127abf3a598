// What the Advanced page's Saves section shows of the memory cards' backups
// and what its buttons do, as plain functions; pages/saves_section.cpp draws it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "saves/save_backup.h"
#include "state/launcher_state.h"

namespace launcher {

// The backups as listed, and which one is chosen; the section lists the
// folder again when a job finished (state.saves.changes moved on).
struct SavesList {
  std::vector<BackupEntry> entries;
  uint64_t listedAt = UINT64_MAX;  // state.saves.changes when listed; never listed yet
  int chosen = -1;                 // index into entries; -1 when none
};

// One line of the list: "2025-01-31 14:05:09", "16.0 MiB", "mc0 changed".
struct BackupRow {
  std::string when;
  std::string size;
  std::string changed;
};
BackupRow backupRow(const BackupEntry& entry);

// "512 bytes", "4.0 KiB", "16.0 MiB".
std::string sizeText(uint64_t bytes);

// Lists the backups folder again when a job finished since the last list.
void refreshSavesList(const LauncherState& state, SavesList& list, bool force = false);

// Restore is offered for the chosen backup unless the game runs or a job
// does; `why` says why not ("Close the game before restoring saves.").
bool restoreAllowed(const LauncherState& state, const SavesList& list, std::string& why);

// Restore of the chosen backup; the list follows once the job is done.
void restoreChosen(LauncherState& state, const SavesList& list);

}  // namespace launcher
