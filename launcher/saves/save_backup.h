// Backups of the game's memory cards. The cards are the folders mc0 and mc1
// beside the game executable; a backup is a dated folder in `backups/` beside
// the launcher holding copies of both and a small record (backup.ini) of when
// and why it was made, what changed and a digest of each card's content.
// A backup is made only when the cards' content differs from the newest
// backup's (compared by content, never by time stamp), is written under a
// temporary name, flushed and renamed when complete, so a half-written backup
// never looks like one. Plain functions on folders: the worker that runs them
// off the frame loop is save_backup_run.h.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

namespace fs = std::filesystem;

inline constexpr int kCardCount = 2;
inline constexpr const char* kCardNames[kCardCount] = {"mc0", "mc1"};
inline constexpr const char* kBackupRecordName = "backup.ini";

// Pruning keeps the newest kKeepNewest backups and, beyond them, the newest of
// each of the last kKeepDays days.
inline constexpr int kKeepNewest = 20;
inline constexpr int kKeepDays = 30;

enum class BackupReason { kGameStart, kBuild, kUpdate, kRestore, kByHand };

// What one card holds, as far as a backup cares.
struct CardContent {
  bool present = false;  // the card folder exists
  uint64_t digest = 0;   // of every file's relative name, size and bytes
  uint64_t bytes = 0;
  uint32_t files = 0;
};

// A backup as the list shows it, read from its folder and record.
struct BackupEntry {
  fs::path folder;
  std::string name;                   // the folder's name, e.g. 2025-01-31_14-05-09
  int64_t time = 0;                   // when it was made (seconds since the epoch)
  std::string reason;                 // "game start", "build", ...
  std::string changed;                // "mc0", "mc0, mc1"; "first backup"
  CardContent cards[kCardCount];
  bool recordRead = false;            // its backup.ini was read whole
  uint64_t bytes() const { return cards[0].bytes + cards[1].bytes; }
};

struct BackupOutcome {
  enum class Kind { kMade, kUnchanged, kNothingToSave, kFailed };
  Kind kind = Kind::kFailed;
  std::string error;  // why, in plain words, with kFailed
  fs::path folder;    // the new backup with kMade; the newest one with kUnchanged
  bool failed() const { return kind == Kind::kFailed; }
};

// The cards' content as it is now. gameFolder holds mc0 and mc1; a card that
// is missing is not present. An unreadable file gives nothing (and `error`).
std::optional<std::vector<CardContent>> readCardContents(const fs::path& gameFolder, std::string& error);

// Makes a backup of the cards in gameFolder into backupsRoot when their
// content differs from the newest backup's, then prunes. `now` names and
// dates it. Cards that hold no file at all are nothing to save.
BackupOutcome backUpCards(const fs::path& gameFolder, const fs::path& backupsRoot, BackupReason reason,
                          std::time_t now);

// Every backup in backupsRoot, newest first. Folders that are not complete
// backups (the temporary ones, anything else) are left out.
std::vector<BackupEntry> listBackups(const fs::path& backupsRoot);

// Which of `entries` (newest first) pruning removes: outside the newest
// kKeepNewest and not the newest of a day of the last kKeepDays days, and
// never the only backup that holds the cards' current content.
std::vector<size_t> backupsToPrune(const std::vector<BackupEntry>& entries, std::time_t now,
                                   const std::vector<CardContent>& current);

// Removes what backupsToPrune names; failures are silent (the next prune tries again).
void pruneBackups(const fs::path& backupsRoot, std::time_t now, const std::vector<CardContent>& current);

// Restores a backup: first backs the current cards up, then puts each card of
// the backup in place whole (copied beside the card, flushed, then swapped in
// with one rename). Refused while the game runs. Empty on success, else why.
std::string restoreBackup(const fs::path& gameFolder, const fs::path& backupsRoot, const BackupEntry& entry,
                          bool gameRunning, std::time_t now);

// The record of a backup (backup.ini) and its reader, which takes any text.
std::string formatBackupRecord(const BackupEntry& entry);
bool parseBackupRecord(const std::string& text, BackupEntry& entry);

// "game start", "build", "update", "restore", "by hand".
const char* backupReasonText(BackupReason reason);

// The folder name of a backup made at `now`, in local time: 2025-01-31_14-05-09.
std::string backupFolderName(std::time_t now);

// "Your saves could not be backed up: <reason>"
std::string backupFailureText(const std::string& reason);

}  // namespace launcher
