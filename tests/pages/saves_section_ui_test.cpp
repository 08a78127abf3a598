// The Advanced page's Saves section in real frames: the backups beside this
// test program (its launcher folder, which no other test program shares)
// listed with their date, size and changed card; Restore refused while the
// game runs; and a restore chosen and started with the gamepad alone, which
// puts the old card back whole after backing up the current one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "page_frame.h"
#include "page_logic/saves_options.h"
#include "play/save_steps.h"
#include "saves/save_backup.h"
#include "saves/save_jobs.h"
#include "settings/install_layout.h"
#include "support/temp_folder.h"
#include "widgets/icons.h"

using namespace launcher;

namespace {

using namespace page_ui;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

const std::string kRestore = ui::iconLabel(kIconRotate, "Restore");

bool cursorOn(PageFrame& ui, UiHarness& harness, const std::string& label) {
  const ui_hooks::Item* item = ui.find(label);
  return item && harness.navId() == item->id;
}

// Moves the cursor with the d-pad until it is on `label`: up through the
// page first (from the main button, up leads into the page), then down, and
// up again (a list scrolled into view by the way down is reached from below).
// False when it never gets there.
bool padTo(PageFrame& ui, UiHarness& harness, const std::string& label) {
  for (PadButton direction : {kPadUp, kPadDown, kPadUp}) {
    for (int i = 0; i < 60 && !cursorOn(ui, harness, label); ++i) {
      ui.pressPad(direction);
      ui.frames(2);
    }
  }
  return cursorOn(ui, harness, label);
}

struct Saves {
  TempFolder game;
  fs::path exe = game / "SLES_246.80";
  std::string oldRow;  // the label of the older backup's line
  Saves() {
    std::error_code ec;
    fs::remove_all(backupsFolder(), ec);
    writeFile(exe, "\x7f" "ELF stand-in");
    writeFile(game / "mc0" / "Mcd001.ps2", "the first save");
    writeFile(game / "mc1" / "Mcd002.ps2", std::string(3000, 'b'));
    backUpCards(game.path(), backupsFolder(), BackupReason::kGameStart, 1750000000);
    writeFile(game / "mc0" / "Mcd001.ps2", "the second save");
    backUpCards(game.path(), backupsFolder(), BackupReason::kGameStart, 1750000600);
    writeFile(game / "mc0" / "Mcd001.ps2", "progress since");
    oldRow = backupRow(listBackups(backupsFolder()).back()).when;
  }
  ~Saves() {
    std::error_code ec;
    fs::remove_all(backupsFolder(), ec);
  }
};

TEST(SavesSection, ListsTheBackupsAndRefusesARestoreWhileTheGameRuns) {
  Saves saves;
  PageFrame ui(kAdvancedTab, ImVec2(820, 2000));  // the section closes the page: every row in view
  ui.state.gameExecutable = saves.exe;
  ui.frames(2);
  const std::vector<BackupEntry> entries = listBackups(backupsFolder());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(ui.shows(backupRow(entries[0]).when));
  EXPECT_TRUE(ui.shows("mc0 changed"));
  EXPECT_TRUE(ui.shows("first backup"));
  EXPECT_TRUE(ui.shows("2.9 KiB")) << ui.lastText();
  ASSERT_NE(ui.find(kRestore), nullptr);
  EXPECT_TRUE(ui.find(kRestore)->disabled) << "nothing chosen yet";

  ui.state.game = ChildProcess::following(::getpid());  // a game that runs
  ASSERT_TRUE(ui.click(saves.oldRow));
  ui.frames(2);
  EXPECT_TRUE(ui.find(kRestore)->disabled);
  EXPECT_TRUE(ui.shows("Close the game before restoring saves."));
  ui.state.game = ChildProcess();
  ui.frames(2);
  EXPECT_FALSE(ui.find(kRestore)->disabled);
}

TEST(SavesSection, TheGamepadAloneRestoresAnOlderBackup) {
  Saves saves;
  UiHarness harness(1.25f, ImVec2(1280, 800));
  PageFrame ui(harness, nullptr);
  harness.state.couchMode = harness.state.gameMode = true;
  harness.state.gameExecutable = saves.exe;
  harness.facts.gameBuilt = true;
  harness.input.pad.available = true;
  ui.open(kAdvancedTab);
  ui.frames(2);
  EXPECT_EQ(ui.find(ui::iconLabel(kIconFolderOpen, "Open backups folder")), nullptr) << "no desktop in Game Mode";

  ASSERT_TRUE(padTo(ui, harness, saves.oldRow)) << ui.lastText();
  ui.pressPad(kPadA);
  ui.frames(2);
  ASSERT_TRUE(padTo(ui, harness, kRestore));
  ui.pressPad(kPadA);
  ui.frames(2);
  // The frame loop's poll, until the restore is done.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (saveJobRunning(harness.state.saves) && std::chrono::steady_clock::now() < deadline) {
    pollSaveJobs(harness.state);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pollSaveJobs(harness.state);
  ui.frames(2);
  EXPECT_EQ(readFile(saves.game / "mc0" / "Mcd001.ps2"), "the first save");
  EXPECT_TRUE(ui.shows("Your saves are back as they were then")) << ui.lastText();
  const std::vector<BackupEntry> entries = listBackups(backupsFolder());
  ASSERT_EQ(entries.size(), 3u) << "the cards before the restore have a backup of their own";
  EXPECT_EQ(readFile(entries[0].folder / "mc0" / "Mcd001.ps2"), "progress since");
}

}  // namespace
