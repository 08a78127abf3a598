// The worker behind save_jobs.h: one thread per job, joined when its result
// is taken or when the record lets go of it.
#include "saves/save_jobs.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/frame_wake.h"
#include "base/translate.h"

namespace launcher {

// The worker's state: `done` is set (release) after `result` is written; the
// frame loop reads `result` only after seeing `done` (acquire).
struct SaveJobWork {
  // The worker holds only a plain pointer to this struct, so the struct must outlive the thread.
  // Joining here makes dropping the record block until a running copy ends.
  std::thread thread;
  std::atomic<bool> done{false};
  SaveJobResult result;
  ~SaveJobWork() {
    if (thread.joinable()) thread.join();
  }
};

SaveJobResult runSaveJob(const SaveJobRequest& request, std::time_t now) {
  SaveJobResult result;
  result.job = request.job;
  switch (request.job) {
    case SaveJob::kNone: break;
    case SaveJob::kRestore:
      result.restoreError =
          restoreBackup(request.gameFolder, request.backupsRoot, request.restore, request.gameRunning, now);
      break;
    case SaveJob::kBeforeGame:
    case SaveJob::kBeforeBuild:
    case SaveJob::kBeforeUpdate:
    case SaveJob::kByHand: {
      // Indexed by the job's enum value, so this table's order must follow SaveJob's declaration
      // order.
      static constexpr BackupReason kReasons[] = {BackupReason::kByHand, BackupReason::kGameStart,
                                                  BackupReason::kBuild, BackupReason::kUpdate,
                                                  BackupReason::kRestore, BackupReason::kByHand};
      result.backup = backUpCards(request.gameFolder, request.backupsRoot,
                                  kReasons[static_cast<int>(request.job)], now);
      break;
    }
  }
  return result;
}

bool startSaveJob(SaveBackupRun& run, const SaveJobRequest& request, std::optional<SaveJobResult>& result) {
  // Cleared first, so after a false return an empty `result` means another job runs and a filled
  // one means no thread could be had.
  result.reset();
  if (run.work) return false;
  auto work = std::make_shared<SaveJobWork>();
  SaveJobWork* raw = work.get();
  try {
    // Only `raw` is captured. The shared_ptr stays in the record, and the destructor's join keeps
    // the struct alive for the thread.
    raw->thread = std::thread([raw, request] {
      raw->result = runSaveJob(request, std::time(nullptr));
      // Release after `result` is written pairs with the acquire in takeSaveJob, so the frame loop
      // never reads a half-written result.
      raw->done.store(true, std::memory_order_release);
      wakeFrameLoop();
    });
  } catch (const std::system_error& e) {
    SaveJobResult failed;
    failed.job = request.job;
    failed.backup.error = trf("no thread for the copy: %s", e.what());

    // Both fields carry the error, so a caller reading either the backup or the restore field sees
    // it.
    failed.restoreError = failed.backup.error;
    result = failed;
    return false;
  }
  // The record takes the work only once the thread exists, so saveJobRunning never reports a job
  // that never started.
  run.work = std::move(work);
  run.job = request.job;
  return true;
}

bool saveJobRunning(const SaveBackupRun& run) { return run.work != nullptr; }

std::optional<SaveJobResult> takeSaveJob(SaveBackupRun& run) {
  if (!run.work || !run.work->done.load(std::memory_order_acquire)) return std::nullopt;
  // `done` is the worker's last write before waking the loop, so this join waits at most for the
  // thread to return.
  run.work->thread.join();
  SaveJobResult result = std::move(run.work->result);
  run.work.reset();
  run.job = SaveJob::kNone;
  ++run.changes;
  return result;
}

std::string backUpSavesBeforeUpdate(const fs::path& gameExecutable, const fs::path& backupsRoot) {
  if (gameExecutable.empty()) return {};
  SaveJobRequest request;
  request.job = SaveJob::kBeforeUpdate;
  request.gameFolder = gameExecutable.parent_path();
  request.backupsRoot = backupsRoot;
  const SaveJobResult result = runSaveJob(request, std::time(nullptr));
  // kUnchanged and kNothingToSave give empty text, the same as a backup that was made.
  return result.backup.failed() ? backupFailureText(result.backup.error) : std::string();
}

}  // namespace launcher
