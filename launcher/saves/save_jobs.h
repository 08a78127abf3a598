// Backups and restores of the memory cards on a worker thread, so that the
// frame loop only starts a job and later takes its outcome: copying two
// 8 MiB cards can take longer than a frame on a slow disk. The record is
// SaveBackupRun (state/save_backup_run.h); the worker wakes the loop when done.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>

#include "saves/save_backup.h"
#include "state/save_backup_run.h"

namespace launcher {

struct SaveJobRequest {
  SaveJob job = SaveJob::kNone;
  fs::path gameFolder;       // holds mc0 and mc1
  fs::path backupsRoot;      // backups/ beside the launcher
  BackupEntry restore;       // the backup to put in place, with kRestore
  bool gameRunning = false;  // a restore is refused while the game runs
};

struct SaveJobResult {
  SaveJob job = SaveJob::kNone;
  BackupOutcome backup;      // the backup jobs
  std::string restoreError;  // kRestore: empty when the cards are in place
};

// Starts the job on a worker; false (nothing started) while another runs or
// when no thread can be had (`result` then holds the failure at once).
bool startSaveJob(SaveBackupRun& run, const SaveJobRequest& request, std::optional<SaveJobResult>& result);

bool saveJobRunning(const SaveBackupRun& run);

// Once per frame: the finished job's result, taken out of the record. Never waits.
std::optional<SaveJobResult> takeSaveJob(SaveBackupRun& run);

// Runs a job on the calling thread: what the worker runs, and what a caller
// that may block (the update's hand-off, just before the launcher closes) calls.
SaveJobResult runSaveJob(const SaveJobRequest& request, std::time_t now);

// The backup before an update is handed off: blocks for as long as the copy
// takes (a second at most for ordinary cards). gameExecutable is the one in
// use; empty does nothing. The failure text is empty when all went well.
std::string backUpSavesBeforeUpdate(const fs::path& gameExecutable, const fs::path& backupsRoot);

}  // namespace launcher
