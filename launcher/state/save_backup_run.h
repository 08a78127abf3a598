// The record of the memory-card backups the frame loop follows: a backup or a
// restore runs on a worker (saves/save_jobs.h) while the window goes on
// drawing, and what it left is read here by the home screen and the Saves
// section. The worker's own state lives in SaveJobWork (saves/save_jobs.cpp),
// so that the records holding this one need no thread headers.
// Synchronisation: only the frame loop touches this record; the worker owns
// its result until the frame loop takes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace launcher {

struct SaveJobWork;

enum class SaveJob { kNone, kBeforeGame, kBeforeBuild, kBeforeUpdate, kRestore, kByHand };

struct SaveBackupRun {
  std::shared_ptr<SaveJobWork> work;  // set while a job runs or waits to be taken
  SaveJob job = SaveJob::kNone;       // the running job's kind

  // The game start that waits for its backup: the settings were saved (or the
  // player chose to play without), so the start goes on the same way.
  bool startWaits = false;
  bool startSavesSettings = true;
  bool backupDoneForStart = false;    // the next start skips the backup once (it ran, or the player chose to)

  // A backup before the game failed: the player is asked whether to start anyway.
  std::string failure;                // "Your saves could not be backed up: <reason>"
  bool failureDialogRequest = false;

  std::string lastMessage;            // the last restore's or hand-made backup's outcome, for the Saves section
  bool lastMessageIsError = false;
  uint64_t changes = 0;               // counts finished jobs: the Saves section lists the backups again
};

}  // namespace launcher
