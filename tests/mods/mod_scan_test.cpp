// The scan on its worker thread: the catalogue arrives on a later frame, and a
// mod.ini written or a Refresh pressed while a scan runs is never lost to it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "mods/mod_ini.h"
#include "mods/mod_scan.h"
#include "support/programs.h"
#include "support/temp_folder.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;
using testing_support::writeFile;

// Polls as the frame loop does, until a catalogue is taken or time runs out.
bool takeWithin(ModScanner& scanner, std::vector<ModInfo>& list, double seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (takeModScan(scanner, list)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(ModScanner, DeliversTheCatalogueOnce) {
  TempFolder dir;
  writeFile(dir / "mods" / "B" / "mod.ini", "priority = 2\n");
  writeFile(dir / "mods" / "a" / "mod.ini", "enabled = no\n");
  ModScanner scanner;
  std::vector<ModInfo> list;
  EXPECT_FALSE(takeModScan(scanner, list)) << "nothing started yet";

  startModScan(scanner, dir / "mods");
  EXPECT_TRUE(modScanRunning(scanner));
  ASSERT_TRUE(takeWithin(scanner, list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].folderName, "a");
  EXPECT_FALSE(list[0].enabled);
  EXPECT_EQ(list[1].priority, 2);
  EXPECT_FALSE(modScanRunning(scanner));
  EXPECT_FALSE(takeModScan(scanner, list)) << "taken once";
  EXPECT_EQ(list.size(), 2u);
}

// A scan that may have read mod.ini before our write is dropped and done
// again, so the catalogue never goes back to the old value.
TEST(ModScanner, AnEditDuringTheScanIsNotUndone) {
  TempFolder dir;
  const fs::path mod = dir / "mods" / "M";
  writeFile(mod / "mod.ini", "enabled = true\n");
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(writeModEnabled(mod, true));
    ModScanner scanner;
    startModScan(scanner, dir / "mods");
    ASSERT_TRUE(writeModEnabled(mod, false));
    noteModEdit(scanner);
    std::vector<ModInfo> list;
    ASSERT_TRUE(takeWithin(scanner, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].enabled);
  }
}

TEST(ModScanner, ARefreshDuringTheScanListsTheNewFolder) {
  TempFolder dir;
  fs::create_directories(dir / "mods" / "First");
  fs::create_directories(dir / "other mods" / "Elsewhere");
  ModScanner scanner;
  startModScan(scanner, dir / "mods");
  fs::create_directories(dir / "mods" / "Second");
  startModScan(scanner, dir / "mods");
  std::vector<ModInfo> list;
  ASSERT_TRUE(takeWithin(scanner, list));
  EXPECT_EQ(list.size(), 2u);

  // The folder of the latest request counts.
  startModScan(scanner, dir / "mods");
  startModScan(scanner, dir / "other mods");
  ASSERT_TRUE(takeWithin(scanner, list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].folderName, "Elsewhere");
}

// Without a thread to be had no scan runs: the list on screen stays, the
// page gets the reason, and Refresh scans once threads can be had again.
TEST(ModScanner, NoThreadKeepsTheListAndRefreshTriesAgain) {
  TempFolder dir;
  fs::permissions(dir.path(), fs::perms::all);
  fs::create_directories(dir / "mods" / "Fresh");
  fs::permissions(dir / "mods", fs::perms::all);
  const int status = testing_support::runWithoutNewThreads([&] {
    ModScanner scanner;
    std::vector<ModInfo> list(1);
    list[0].folderName = "shown before";
    startModScan(scanner, dir / "mods");
    if (modScanRunning(scanner)) return 10;
    if (takeModScan(scanner, list) || list.size() != 1 || list[0].folderName != "shown before") return 11;
    if (scanner.error != "The mods could not be listed: Resource temporarily unavailable. Press Refresh to try again.")
      return 12;

    testing_support::allowNewThreads();
    startModScan(scanner, dir / "mods");  // Refresh
    if (!takeWithin(scanner, list)) return 13;
    if (list.size() != 1 || list[0].folderName != "Fresh") return 14;
    return scanner.error.empty() ? 0 : 15;
  });
  EXPECT_EQ(status, 0) << "-1: the process died; 252: an exception escaped; "
                          "10: a scan ran anyway; 11: the list changed; 12: another reason; "
                          "13-15: Refresh did not scan";
}

}  // namespace
