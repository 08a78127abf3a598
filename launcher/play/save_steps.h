// Where the memory-card backups meet the rest of the launcher: the backup
// before every game start (the game starts once it has finished, or when the
// player chooses to start without one), the one before a build, a restore or
// a backup asked for on the Advanced page, and the frame loop's poll of them.
#pragma once

#include <cstddef>
#include <string>

#include "base/translate.h"  // N_

namespace launcher {

struct LauncherState;
struct BackupEntry;

inline constexpr const char* kBackingUpText = N_("Backing up your saves...");
inline constexpr const char* kRestoringText = N_("Restoring your saves...");

// Called by the game start just before the game would be started: true when
// the start waits for a backup (one was started, or another job runs first);
// the poll resumes the start. False when the game may start now.
bool waitForBackupBeforeStart(LauncherState& state, bool savesSettings);

// A build is about to start: its backup runs beside it; a failure shows in the status.
void backUpBeforeBuild(LauncherState& state);

// The Saves section: a backup now, or a restore of `entry`. False (and
// state.saves.lastMessage says why) when it cannot start.
bool backUpByHand(LauncherState& state);
bool restoreSaves(LauncherState& state, const BackupEntry& entry);

// Once per turn of the frame loop: takes a finished job and acts on it. True
// when something the window shows changed.
bool pollSaveJobs(LauncherState& state);

// The answer to "Your saves could not be backed up": start anyway, or go back
// (the status keeps the reason in sight).
void startWithoutBackup(LauncherState& state);
void keepBackupFailure(LauncherState& state);

}  // namespace launcher
