// The backups around a game start, a build and the Saves section.
#include "play/save_steps.h"

#include <ctime>
#include <optional>

#include "play/game_launch.h"
#include "saves/save_jobs.h"
#include "settings/install_layout.h"
#include "state/launcher_state.h"
#include "base/translate.h"

namespace launcher {

namespace {

// The cards lie beside the game executable.
fs::path cardsFolder(const LauncherState& state) { return state.gameExecutable.parent_path(); }

// True when either card folder holds an entry: only then is there anything to
// save. A directory read or two, cheap enough for the frame loop.
bool cardsHoldAnything(const fs::path& folder) {
  // Each card folder beside the executable is read; one that is missing or unreadable sets `ec`
  // and counts as empty.
  for (const char* card : kCardNames) {
    std::error_code ec;
    fs::directory_iterator it(folder / card, ec);
    if (!ec && it != fs::directory_iterator()) return true;
  }
  return false;
}

// Builds the job from the card folder, the backups root and whether the game runs; when the
// refusal carries a result, its error becomes the Saves message.
bool startJob(LauncherState& state, SaveJob job, const BackupEntry* restore = nullptr) {
  SaveJobRequest request;
  request.job = job;
  request.gameFolder = cardsFolder(state);
  request.backupsRoot = backupsFolder();
  request.gameRunning = static_cast<bool>(state.game);
  if (restore) request.restore = *restore;
  std::optional<SaveJobResult> failed;
  if (startSaveJob(state.saves, request, failed)) return true;
  if (failed) {
    state.saves.lastMessage = backupFailureText(failed->backup.error);
    state.saves.lastMessageIsError = true;
  }
  return false;
}

void startWaitingGame(LauncherState& state) {
  state.saves.startWaits = false;
  // The resumed start calls waitForBackupBeforeStart, which takes this flag and goes on once
  // without another backup.
  state.saves.backupDoneForStart = true;
  resumeGameStart(state, state.saves.startSavesSettings);
  state.saves.backupDoneForStart = false;  // a start refused by a later check backs up anew
}

// A failed backup does not resume the start: the failure dialog is requested and the status shows
// why.
void tookBackupBeforeGame(LauncherState& state, const SaveJobResult& result) {
  if (!result.backup.failed()) {
    startWaitingGame(state);
    return;
  }
  state.saves.startWaits = false;
  state.saves.failure = backupFailureText(result.backup.error);
  state.saves.failureDialogRequest = true;
  state.statusText = state.saves.failure;
  state.statusIsError = true;
}

// Shows the outcome of a restore, a backup before a build or one by hand; a failed backup before a
// build also reaches the status.
void tookOtherJob(LauncherState& state, const SaveJobResult& result) {
  SaveBackupRun& run = state.saves;
  if (result.job == SaveJob::kRestore) {
    run.lastMessage = result.restoreError.empty() ? tr("Your saves are back as they were then; the cards "
                                                       "before the restore are in a backup of their own.")
                                                  : result.restoreError;
    run.lastMessageIsError = !result.restoreError.empty();
  } else if (result.backup.failed()) {
    run.lastMessage = backupFailureText(result.backup.error);
    run.lastMessageIsError = true;
    if (result.job == SaveJob::kBeforeBuild) {
      state.statusText = run.lastMessage;
      state.statusIsError = true;
    }
  } else if (result.job == SaveJob::kByHand) {
    using Kind = BackupOutcome::Kind;
    run.lastMessage = result.backup.kind == Kind::kMade        ? tr("Backed up.")
                      : result.backup.kind == Kind::kUnchanged ? tr("Nothing changed since the newest backup.")
                                                               : tr("The memory cards hold no saves yet.");
    run.lastMessageIsError = false;
  }
  // A start that waited for this job gets its own backup now.
  if (run.startWaits && !startJob(state, SaveJob::kBeforeGame)) {
    // A before-game backup that cannot start is handled as a failed one, its message taken from
    // the Saves message.
    SaveJobResult failed;
    failed.job = SaveJob::kBeforeGame;
    failed.backup.error = run.lastMessage;
    tookBackupBeforeGame(state, failed);
  }
}

}  // namespace

// True when the start must stop here: a backup is pending, or could not start. It goes on at once
// when a backup just finished for it, or when no job runs and the cards are empty.
bool waitForBackupBeforeStart(LauncherState& state, bool savesSettings) {
  SaveBackupRun& run = state.saves;
  if (run.backupDoneForStart) {
    run.backupDoneForStart = false;
    return false;
  }
  if (run.startWaits) return true;
  // With another job running, the start waits even on empty cards; that job's end starts the
  // before-game backup.
  if (!saveJobRunning(run) && !cardsHoldAnything(cardsFolder(state))) return false;
  // Kept so the resumed start saves the settings as this attempt would have.
  run.startSavesSettings = savesSettings;
  // The backup could not start: the dialog offers starting without it or keeping the failure.
  if (!saveJobRunning(run) && !startJob(state, SaveJob::kBeforeGame)) {
    run.failure = run.lastMessage;
    run.failureDialogRequest = true;
    state.statusText = run.failure;
    state.statusIsError = true;
    return true;
  }
  run.startWaits = true;
  state.statusText = tr(kBackingUpText);
  state.statusIsError = false;
  return true;
}

// Skipped without a message when no executable is known, a job runs or the cards are empty.
void backUpBeforeBuild(LauncherState& state) {
  if (state.gameExecutable.empty() || saveJobRunning(state.saves)) return;
  if (!cardsHoldAnything(cardsFolder(state))) return;
  startJob(state, SaveJob::kBeforeBuild);
}

// The message is set before the job starts; false when refused.
bool backUpByHand(LauncherState& state) {
  if (state.gameExecutable.empty() || saveJobRunning(state.saves)) return false;
  state.saves.lastMessage = tr(kBackingUpText);
  state.saves.lastMessageIsError = false;
  return startJob(state, SaveJob::kByHand);
}

// A running game refuses with a message; no executable or a running job refuses silently.
bool restoreSaves(LauncherState& state, const BackupEntry& entry) {
  if (state.game) {
    state.saves.lastMessage = tr("Close the game before restoring saves.");

    state.saves.lastMessageIsError = true;
    return false;
  }
  if (state.gameExecutable.empty() || saveJobRunning(state.saves)) return false;
  state.saves.lastMessage = tr(kRestoringText);
  state.saves.lastMessageIsError = false;
  return startJob(state, SaveJob::kRestore, &entry);
}

// True when a job finished, so the caller counts it as a change.
bool pollSaveJobs(LauncherState& state) {
  const std::optional<SaveJobResult> result = takeSaveJob(state.saves);
  if (!result) return false;
  if (result->job == SaveJob::kBeforeGame) tookBackupBeforeGame(state, *result);
  else tookOtherJob(state, *result);
  return true;
}

// The player starts despite the failed backup; the flag lets the resumed start pass the backup
// step once.
void startWithoutBackup(LauncherState& state) {
  state.saves.failureDialogRequest = false;
  state.saves.backupDoneForStart = true;
  resumeGameStart(state, state.saves.startSavesSettings);
  state.saves.backupDoneForStart = false;  // a start refused by a later check backs up anew
}

// The dialog closes and the failure stays in the status.
void keepBackupFailure(LauncherState& state) {
  state.saves.failureDialogRequest = false;
  state.statusText = state.saves.failure;
  state.statusIsError = true;
}

}  // namespace launcher
