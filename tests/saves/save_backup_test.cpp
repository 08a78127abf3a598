// The memory cards' backups on real folders: made only when the cards'
// content changed, pruned by age, restored whole, and a failing disk (full or
// read-only, on a small tmpfs when we may mount one) leaving the cards and the
// older backups as they were.
#include <sys/mount.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "saves/save_backup.h"
#include "saves/save_jobs.h"
#include "support/programs.h"
#include "support/temp_folder.h"

namespace {

using namespace launcher;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

constexpr std::time_t kNoon = 1750000000;  // a fixed "now" for names and ages
constexpr int64_t kDay = 24 * 3600;

std::string bytesOf(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 + (i >> 9));
  return s;
}

// A game folder with both cards: a large card file each and a few small ones.
struct Cards {
  TempFolder game;
  TempFolder root;
  fs::path backups = root / "backups";
  Cards() {
    writeFile(game / "mc0" / "Mcd001.ps2", bytesOf(256 * 1024, 'a'));
    writeFile(game / "mc0" / "BESLES-24680" / "icon.sys", "icon");
    writeFile(game / "mc1" / "Mcd002.ps2", bytesOf(256 * 1024, 'b'));
  }
};

std::vector<BackupEntry> list(const Cards& c) { return listBackups(c.backups); }

// ---------------------------------------------------------------------------
// Made only when the content changed
// ---------------------------------------------------------------------------
TEST(SaveBackup, TenStartsWithNothingChangedMakeOneBackupThenAChangeMakesAnother) {
  Cards c;
  const BackupOutcome first = backUpCards(c.game.path(), c.backups, BackupReason::kGameStart, kNoon);
  ASSERT_EQ(first.kind, BackupOutcome::Kind::kMade) << first.error;
  for (int i = 1; i < 10; ++i) {
    // A touch changes the time stamp, not the content: still no new backup.
    fs::last_write_time(c.game / "mc0" / "Mcd001.ps2", fs::file_time_type::clock::now());
    EXPECT_EQ(backUpCards(c.game.path(), c.backups, BackupReason::kGameStart, kNoon + i).kind,
              BackupOutcome::Kind::kUnchanged);
  }
  ASSERT_EQ(list(c).size(), 1u);
  EXPECT_EQ(list(c)[0].changed, "first backup");
  EXPECT_EQ(readFile(first.folder / "mc0" / "Mcd001.ps2"), bytesOf(256 * 1024, 'a'));
  EXPECT_EQ(readFile(first.folder / "mc0" / "BESLES-24680" / "icon.sys"), "icon");

  // The same size, one byte different, in the second card only.
  std::string changed = bytesOf(256 * 1024, 'b');
  changed[100000] ^= 1;
  writeFile(c.game / "mc1" / "Mcd002.ps2", changed);
  const BackupOutcome second = backUpCards(c.game.path(), c.backups, BackupReason::kBuild, kNoon + 60);
  ASSERT_EQ(second.kind, BackupOutcome::Kind::kMade) << second.error;
  const std::vector<BackupEntry> entries = list(c);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].folder, second.folder);  // newest first
  EXPECT_EQ(entries[0].changed, "mc1");
  EXPECT_EQ(entries[0].reason, "build");
  EXPECT_EQ(entries[0].bytes(), 2u * 256 * 1024 + 4);
  EXPECT_EQ(readFile(second.folder / "mc1" / "Mcd002.ps2"), changed);
}

TEST(SaveBackup, EmptyCardsAreNothingToSaveAndLeftoversOfACutBackupAreNoBackup) {
  TempFolder game, root;
  fs::create_directories(game / "mc0");
  EXPECT_EQ(backUpCards(game.path(), root / "backups", BackupReason::kGameStart, kNoon).kind,
            BackupOutcome::Kind::kNothingToSave);
  EXPECT_FALSE(fs::exists(root / "backups"));

  // A backup cut short leaves its temporary folder; a folder without a record
  // is not ours. Neither is listed, and the next backup is made all the same.
  writeFile(game / "mc0" / "Mcd001.ps2", "save");
  writeFile(root / "backups" / ".partial-2025-01-01_10-00-00" / "mc0" / "Mcd001.ps2", "sa");
  writeFile(root / "backups" / "photos" / "a.png", "png");
  EXPECT_TRUE(listBackups(root / "backups").empty());
  EXPECT_EQ(backUpCards(game.path(), root / "backups", BackupReason::kGameStart, kNoon).kind,
            BackupOutcome::Kind::kMade);
  EXPECT_EQ(listBackups(root / "backups").size(), 1u);
}

TEST(SaveBackup, ADamagedRecordOfTheNewestBackupMakesAFreshBackup) {
  Cards c;
  const BackupOutcome first = backUpCards(c.game.path(), c.backups, BackupReason::kGameStart, kNoon);
  ASSERT_EQ(first.kind, BackupOutcome::Kind::kMade);
  writeFile(first.folder / kBackupRecordName, "time = soon\n");
  EXPECT_EQ(backUpCards(c.game.path(), c.backups, BackupReason::kGameStart, kNoon + 5).kind,
            BackupOutcome::Kind::kMade);
}

TEST(SaveBackup, RecordRoundTripAndDamagedRecords) {
  BackupEntry e;
  e.time = 1750000000;
  e.reason = "game start";
  e.changed = "mc0, mc1";
  e.cards[0] = {true, 0xFEDCBA9876543210ull, 8388608, 3};
  e.cards[1] = {false, 0, 0, 0};
  BackupEntry back;
  ASSERT_TRUE(parseBackupRecord(formatBackupRecord(e), back));
  EXPECT_EQ(back.time, e.time);
  EXPECT_EQ(back.changed, e.changed);
  EXPECT_EQ(back.cards[0].digest, e.cards[0].digest);
  EXPECT_EQ(back.cards[0].bytes, e.cards[0].bytes);
  EXPECT_FALSE(back.cards[1].present);

  struct Case {
    const char* name;
    const char* text;
  };
  const Case bad[] = {
      {"empty", ""},
      {"no time", "mc0 = 1 1 1 1\nmc1 = 0 0 0 0\n"},
      {"time not a number", "time = 12x\nmc0 = 1 1 1 1\nmc1 = 0 0 0 0\n"},
      {"card missing", "time = 1\nmc0 = 1 1 1 1\n"},
      {"card with extra words", "time = 1\nmc0 = 1 1 1 1 9\nmc1 = 0 0 0 0\n"},
      {"present neither 0 nor 1", "time = 1\nmc0 = 2 1 1 1\nmc1 = 0 0 0 0\n"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    BackupEntry entry;
    EXPECT_FALSE(parseBackupRecord(c.text, entry));
  }
}

// ---------------------------------------------------------------------------
// Pruning
// ---------------------------------------------------------------------------
BackupEntry entryAt(int64_t time, uint64_t digest) {
  BackupEntry e;
  e.time = time;
  e.name = std::to_string(time);
  e.recordRead = true;
  e.cards[0] = {true, digest, 10, 1};
  return e;
}

TEST(SaveBackup, PruningKeepsTheNewestTwentyAndOnePerDayForThirtyDays) {
  struct Case {
    const char* name;
    int count;           // backups, newest first
    int64_t spacing;     // seconds between them
    std::vector<size_t> pruned;
  };
  std::vector<size_t> beyondMonth;
  for (size_t i = 30; i < 40; ++i) beyondMonth.push_back(i);
  const Case cases[] = {
      {"twenty on one afternoon", 20, 60, {}},
      {"twenty-five on one afternoon: the day keeps only its newest", 25, 60, {20, 21, 22, 23, 24}},
      {"one a day for forty days: a month of days", 40, kDay, beyondMonth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BackupEntry> entries;
    // Half past noon, so that the day of each follows from its index in any time zone.
    for (int i = 0; i < c.count; ++i) entries.push_back(entryAt(kNoon - 1800 - i * c.spacing, 1000 + i));
    EXPECT_EQ(backupsToPrune(entries, kNoon, {}), c.pruned);
  }
}

TEST(SaveBackup, PruningNeverRemovesTheOnlyBackupOfTheCardsAsTheyAreNow) {
  std::vector<BackupEntry> entries;
  for (int i = 0; i < 40; ++i) entries.push_back(entryAt(kNoon - 1800 - i * kDay, 1000 + i));
  // The cards were restored from the backup of 35 days ago.
  std::vector<CardContent> current = {entries[35].cards[0], entries[35].cards[1]};
  const std::vector<size_t> pruned = backupsToPrune(entries, kNoon, current);
  EXPECT_EQ(std::count(pruned.begin(), pruned.end(), 35u), 0);
  EXPECT_EQ(pruned.size(), 9u);
}

TEST(SaveBackup, ABackupPrunesOnDisk) {
  Cards c;
  for (int i = 0; i < 25; ++i) {
    writeFile(c.game / "mc0" / "Mcd001.ps2", "state " + std::to_string(i));
    ASSERT_EQ(backUpCards(c.game.path(), c.backups, BackupReason::kGameStart, kNoon + i).kind,
              BackupOutcome::Kind::kMade);
  }
  const std::vector<BackupEntry> entries = list(c);
  ASSERT_EQ(entries.size(), 20u);
  EXPECT_EQ(readFile(entries[0].folder / "mc0" / "Mcd001.ps2"), "state 24");
  for (const auto& e : fs::directory_iterator(c.backups)) EXPECT_NE(e.path().filename().string()[0], '.');
}

// ---------------------------------------------------------------------------
// Restoring
// ---------------------------------------------------------------------------
TEST(SaveBackup, RestorePutsTheOldCardsBackAfterBackingUpTheCurrentOnes) {
  Cards c;
  const BackupOutcome old = backUpCards(c.game.path(), c.backups, BackupReason::kGameStart, kNoon);
  ASSERT_EQ(old.kind, BackupOutcome::Kind::kMade);
  writeFile(c.game / "mc0" / "Mcd001.ps2", "later progress");
  writeFile(c.game / "mc0" / "extra.bin", "made after the backup");
  std::vector<BackupEntry> entries = list(c);
  ASSERT_EQ(entries.size(), 1u);

  EXPECT_EQ(restoreBackup(c.game.path(), c.backups, entries[0], /*gameRunning=*/true, kNoon + 10),
            "Close the game before restoring saves.");
  EXPECT_EQ(readFile(c.game / "mc0" / "Mcd001.ps2"), "later progress");
  EXPECT_EQ(list(c).size(), 1u);

  EXPECT_EQ(restoreBackup(c.game.path(), c.backups, entries[0], false, kNoon + 10), "");
  EXPECT_EQ(readFile(c.game / "mc0" / "Mcd001.ps2"), bytesOf(256 * 1024, 'a'));
  EXPECT_FALSE(fs::exists(c.game / "mc0" / "extra.bin"));  // the card is the backup's, whole
  EXPECT_EQ(readFile(c.game / "mc1" / "Mcd002.ps2"), bytesOf(256 * 1024, 'b'));
  entries = list(c);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].reason, "before a restore");
  EXPECT_EQ(readFile(entries[0].folder / "mc0" / "Mcd001.ps2"), "later progress");
  for (const auto& e : fs::directory_iterator(c.game.path())) {
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  }
  // The next start compares with the newest backup (the one from before the
  // restore), so it backs the restored cards up once, and then no more.
  EXPECT_EQ(backUpCards(c.game.path(), c.backups, BackupReason::kGameStart, kNoon + 20).kind,
            BackupOutcome::Kind::kMade);
  EXPECT_EQ(backUpCards(c.game.path(), c.backups, BackupReason::kGameStart, kNoon + 30).kind,
            BackupOutcome::Kind::kUnchanged);
}

TEST(SaveBackup, TheWorkerRunsARestoreAndWakesTheLoopWithItsResult) {
  Cards c;
  ASSERT_EQ(backUpCards(c.game.path(), c.backups, BackupReason::kGameStart, kNoon).kind,
            BackupOutcome::Kind::kMade);
  writeFile(c.game / "mc1" / "Mcd002.ps2", "newer");
  SaveBackupRun run;
  SaveJobRequest request{SaveJob::kRestore, c.game.path(), c.backups, list(c)[0], false};
  std::optional<SaveJobResult> failed;
  ASSERT_TRUE(startSaveJob(run, request, failed));
  EXPECT_FALSE(startSaveJob(run, request, failed));  // one job at a time
  std::optional<SaveJobResult> result;
  ASSERT_TRUE(testing_support::waitFor([&] { return (result = takeSaveJob(run)).has_value(); }, 20));
  EXPECT_EQ(result->restoreError, "");
  EXPECT_EQ(readFile(c.game / "mc1" / "Mcd002.ps2"), bytesOf(256 * 1024, 'b'));
  EXPECT_FALSE(saveJobRunning(run));
}

// ---------------------------------------------------------------------------
// A disk that fails
// ---------------------------------------------------------------------------
// A small tmpfs of `size` for the backups, mounted (read-only when asked)
// when we may; otherwise the test is skipped.
struct SmallDisk {
  TempFolder mountPoint;
  bool mounted = false;
  SmallDisk(const char* size) {
    mounted = ::mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  bool makeReadOnly() {
    return ::mount("tmpfs", mountPoint.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  ~SmallDisk() {
    if (mounted) ::umount2(mountPoint.path().c_str(), MNT_DETACH);
  }
};

TEST(SaveBackup, AFullOrReadOnlyDiskLeavesTheCardsAndOlderBackupsUntouched) {
  SmallDisk disk("400k");
  if (!disk.mounted) GTEST_SKIP() << "mounting a small tmpfs needs root (CAP_SYS_ADMIN); not available here";
  Cards c;
  const fs::path backups = disk.mountPoint / "backups";
  // Small cards first: a backup that fits.
  TempFolder small;
  writeFile(small / "mc0" / "Mcd001.ps2", "small save");
  const BackupOutcome older = backUpCards(small.path(), backups, BackupReason::kGameStart, kNoon);
  ASSERT_EQ(older.kind, BackupOutcome::Kind::kMade) << older.error;

  // 512 KiB of cards on a 400 KiB disk.
  const BackupOutcome full = backUpCards(c.game.path(), backups, BackupReason::kGameStart, kNoon + 60);
  ASSERT_EQ(full.kind, BackupOutcome::Kind::kFailed);
  EXPECT_NE(full.error.find("No space left"), std::string::npos) << full.error;
  EXPECT_EQ(backupFailureText(full.error).rfind("Your saves could not be backed up: ", 0), 0u);
  const std::vector<BackupEntry> entries = listBackups(backups);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(readFile(entries[0].folder / "mc0" / "Mcd001.ps2"), "small save");
  EXPECT_EQ(std::distance(fs::directory_iterator(backups), fs::directory_iterator()), 1);  // no leftovers
  EXPECT_EQ(readFile(c.game / "mc0" / "Mcd001.ps2"), bytesOf(256 * 1024, 'a'));

  ASSERT_TRUE(disk.makeReadOnly());
  writeFile(small / "mc0" / "Mcd001.ps2", "changed");
  const BackupOutcome readOnly = backUpCards(small.path(), backups, BackupReason::kGameStart, kNoon + 120);
  ASSERT_EQ(readOnly.kind, BackupOutcome::Kind::kFailed);
  EXPECT_NE(readOnly.error.find("Read-only"), std::string::npos) << readOnly.error;
  EXPECT_EQ(listBackups(backups).size(), 1u);
}

}  // namespace
