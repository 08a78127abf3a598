// The Advanced page in real frames of the home screen: the game executable
// (Browse through a stand-in kdialog that the frames do not wait for, Find
// automatically), the build and
// update button against real files beside this test program (its launcher
// folder, which no other test program shares), the links and folders through
// a stand-in xdg-open, and "Restore default settings".
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "build_update/update_info.h"
#include "desktop_fakes.h"
#include "page_frame.h"
#include "page_logic/advanced_options.h"
#include "pages/file_pick.h"
#include "play/game_executable.h"
#include "settings/install_layout.h"
#include "support/temp_folder.h"
#include "widgets/icons.h"

using namespace launcher;

namespace {

using namespace page_ui;
using testing_support::TempFolder;
using testing_support::writeFile;

const std::string kBuild = std::string(kIconHammer) + "  Build the game";
const std::string kRebuild = std::string(kIconHammer) + "  Rebuild the game";
const std::string kRebuildUpdated = std::string(kIconHammer) + "  Rebuild the game (updated)";
const std::string kNotElf =
    "That is not the game executable: choose SLES_246.80 from the extracted disc, not the disc image.";

// Frames go on, as the frame loop's do, until the file dialog has answered;
// false when it never does.
bool framesUntilAnswered(PageFrame& ui) {
  for (int i = 0; i < 3000 && ui.records.filePick.isOpen(); ++i) {
    ui.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ui.frame();
  return !ui.records.filePick.isOpen();
}

TEST(AdvancedPage, BrowseTakesOnlyAnElfFile) {
  DesktopFakes desktop;
  TempFolder dir;
  const fs::path image = dir / "Hearthmoor.iso";
  const fs::path elf = dir / "any name.elf";
  ASSERT_TRUE(writeFile(image, std::string(32768, '\0') + "\x01" "CD001"));
  ASSERT_TRUE(writeFile(elf, "\x7f" "ELF and the rest"));

  PageFrame ui(kAdvancedTab);
  EXPECT_TRUE(ui.shows("(not found)"));

  desktop.answerChooser(image.string());
  ASSERT_TRUE(ui.click("Browse..."));
  ASSERT_TRUE(framesUntilAnswered(ui));
  EXPECT_EQ(ui.state.statusText, kNotElf);
  EXPECT_TRUE(ui.state.statusIsError);
  EXPECT_TRUE(ui.state.gameExecutable.empty());
  EXPECT_TRUE(ui.state.settings.elf.empty());
  EXPECT_TRUE(ui.shows(kNotElf)) << "in the bottom bar";

  desktop.answerChooser("");  // cancelled
  ASSERT_TRUE(ui.click("Browse..."));
  ASSERT_TRUE(framesUntilAnswered(ui));
  EXPECT_EQ(ui.state.statusText, kNotElf) << "cancelling changes nothing";

  desktop.answerChooser(elf.string());
  ASSERT_TRUE(ui.click("Browse..."));
  ASSERT_TRUE(framesUntilAnswered(ui));
  EXPECT_EQ(ui.state.gameExecutable, elf);
  EXPECT_EQ(ui.state.settings.elf, elf.string());
  EXPECT_TRUE(ui.state.statusText.empty());
  EXPECT_FALSE(ui.state.statusIsError);
  EXPECT_TRUE(ui.shows(elf.string()));
  EXPECT_EQ(desktop.chooserCalls(), 3);

  ASSERT_TRUE(ui.click("Find automatically"));
  EXPECT_TRUE(ui.state.settings.elf.empty());
  EXPECT_EQ(ui.state.gameExecutable, findGameExecutable());
}

// The desktop dialog runs beside the frames: while the player looks for the
// file the page goes on drawing and answering, Browse is offered again only
// once the dialog has closed, and its answer arrives on whatever tab is open.
TEST(AdvancedPage, TheWindowKeepsDrawingWhileTheDialogIsOpen) {
  DesktopFakes desktop;
  TempFolder dir;
  const fs::path elf = dir / "SLES_246.80";
  ASSERT_TRUE(writeFile(elf, "\x7f" "ELF"));
  desktop.answerChooser(elf.string());
  desktop.holdChooser(true);

  PageFrame ui(kAdvancedTab);
  ui.state.statusText = kGameFilesNotFound;
  ui.state.statusIsError = true;
  ASSERT_TRUE(ui.click("Browse..."));
  ASSERT_TRUE(ui.records.filePick.isOpen());
  for (int i = 0; i < 20; ++i) ui.frame();  // each returns: nothing waits on the dialog
  ASSERT_NE(ui.find("Browse..."), nullptr);
  EXPECT_TRUE(ui.find("Browse...")->disabled) << "one dialog at a time";
  ui.click("Browse...");
  ASSERT_TRUE(ui.click("Show the game's console window")) << "the page still answers clicks";
  EXPECT_TRUE(ui.state.settings.show_console);
  ui.open(kDisplayTab);
  EXPECT_TRUE(ui.records.filePick.isOpen());

  desktop.holdChooser(false);
  ASSERT_TRUE(framesUntilAnswered(ui));
  EXPECT_EQ(ui.state.gameExecutable, elf) << "the answer arrives on another tab";
  EXPECT_EQ(ui.state.statusText, "");
  EXPECT_EQ(desktop.chooserCalls(), 1) << "the second Browse started no second dialog";
}

// "Find automatically" is always offered; a file found clears the status that
// asked for it, and nothing found leaves it.
TEST(AdvancedPage, FindAutomaticallyIsAlwaysOffered) {
  struct Cleanup {
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(launcherFolder() / "extracted", ec);
    }
  } cleanup;
  PageFrame ui(kAdvancedTab);
  ui.state.statusText = kGameFilesNotFound;
  ui.state.statusIsError = true;
  ui.frame();
  ASSERT_TRUE(findGameExecutable().empty()) << "this test needs no executable above its folder";
  ASSERT_TRUE(ui.click("Find automatically")) << "offered with no file chosen by hand";
  EXPECT_TRUE(ui.state.gameExecutable.empty());
  EXPECT_EQ(ui.state.statusText, kGameFilesNotFound);

  const fs::path elf = launcherFolder() / "extracted" / "SLES_246.80";
  ASSERT_TRUE(writeFile(elf, "\x7f" "ELF"));
  ASSERT_TRUE(ui.click("Find automatically"));
  EXPECT_EQ(ui.state.gameExecutable, elf);
  EXPECT_EQ(ui.state.statusText, "");
  EXPECT_FALSE(ui.state.statusIsError);
}

TEST(AdvancedPage, GameModeLeavesOutTheDesktopControls) {
  PageFrame ui(kAdvancedTab);
  ui.state.gameMode = true;
  ui.state.settings.elf = "/games/SLES_246.80";
  ui.state.gameExecutable = "/games/SLES_246.80";
  ui.frame();
  EXPECT_NE(ui.find("Browse..."), nullptr) << "our own browser stands in for the desktop's dialog";
  EXPECT_EQ(ui.find("Show the game's console window"), nullptr);
  EXPECT_EQ(ui.find(std::string(kIconFolderOpen) + "  Launcher folder"), nullptr);
  EXPECT_FALSE(ui.shows("Troubleshooting"));
  EXPECT_TRUE(ui.shows("found next to the launcher. Browse to pick another copy."));
  EXPECT_NE(ui.find("Find automatically"), nullptr) << "offered in Game Mode too";
  EXPECT_NE(ui.find("Run the game at 60 FPS where your PC keeps up"), nullptr);
}

// The section follows build_game.sh and ps2EntryRunner beside the program,
// and the update state; all cases share the one launcher folder, so they run
// in this one test.
TEST(AdvancedPage, GameBuildButtonFollowsTheFilesAndTheUpdate) {
  struct Cleanup {
    ~Cleanup() {
      std::error_code ec;
      fs::remove(buildScriptFile(), ec);
      fs::remove(rebuiltGameFile(), ec);
    }
  } cleanup;
  std::error_code ec;
  fs::remove(buildScriptFile(), ec);
  fs::remove(rebuiltGameFile(), ec);

  PageFrame ui(kAdvancedTab);
  EXPECT_FALSE(ui.shows("Game build"));
  EXPECT_EQ(ui.findContaining("  Build the game"), nullptr);

  ASSERT_TRUE(writeFile(buildScriptFile(), "#!/bin/sh\n"));
  ui.frame();
  EXPECT_TRUE(ui.shows("Game build"));
  EXPECT_TRUE(ui.shows("Built on this PC from your disc."));
  ASSERT_TRUE(ui.click(kBuild));
  EXPECT_TRUE(ui.state.buildDialogRequest || ui.popupOpen("Build the game"));
  ui.frame();
  EXPECT_TRUE(ui.popupOpen("Build the game"));
  ui.pressPad(kPadB);

  ASSERT_TRUE(writeFile(rebuiltGameFile(), "built"));
  fs::last_write_time(buildScriptFile(), fs::last_write_time(rebuiltGameFile()) - std::chrono::hours(1));
  ui.frame();
  EXPECT_NE(ui.find(kRebuild), nullptr);
  fs::last_write_time(buildScriptFile(), fs::last_write_time(rebuiltGameFile()) + std::chrono::hours(1));
  ui.frame();
  EXPECT_NE(ui.find(kRebuildUpdated), nullptr);

  UpdateInfo& info = *ui.records.update;
  info.latestVersion = "1.5.0";
  info.publish(UpdateState::Available);
  ui.frame();
  const std::string update = std::string(kIconDownload) + "  Update to 1.5.0";
  EXPECT_TRUE(ui.shows("A new Quillon is out. Its setup updates Quillon and rebuilds the game."));
  ASSERT_TRUE(ui.click(update));
  // The page and the home screen share the one update record, so the home
  // screen's dialog takes the request and opens.
  EXPECT_TRUE(info.updateDialogRequest || ui.popupOpen("Update Quillon"));
  ui.frame();
  EXPECT_TRUE(ui.popupOpen("Update Quillon"));
  ui.pressPad(kPadB);
  info.updateDialogRequest = false;

  // Disabled while a build runs and while the update downloads.
  ui.state.build.run.child = ChildProcess::following(::getpid());  // only names a process: marks a running build
  ui.frame();
  EXPECT_TRUE(ui.find(update)->disabled);
  ui.state.build.run.child = ChildProcess();
  info.publish(UpdateState::Downloading);
  ui.frame();
  EXPECT_TRUE(ui.find(kRebuildUpdated)->disabled);
  ui.click(kRebuildUpdated);
  EXPECT_FALSE(ui.state.buildDialogRequest);
  EXPECT_FALSE(ui.popupOpen("Build the game"));
}

TEST(AdvancedPage, LinksAndFoldersOpenWithTheDesktop) {
  DesktopFakes desktop;
  PageFrame ui(kAdvancedTab);
  const std::string runLog = std::string(kIconFileLines) + "  run_log.txt";
  const std::string memoryCard = std::string(kIconFolderOpen) + "  Memory card";
  const std::string launcher = std::string(kIconFolderOpen) + "  Launcher folder";

  // Without a game executable the log and memory card have nowhere to be.
  ASSERT_TRUE(ui.click(runLog));
  ASSERT_TRUE(ui.click(memoryCard));
  ASSERT_TRUE(ui.click(launcher));
  EXPECT_EQ(desktop.opened(1), std::vector<std::string>{launcherFolder().string()});

  ui.state.gameExecutable = "/games/Hearthmoor/extracted/SLES_246.80";
  ui.frame();  // the page loses its disc setup row: the buttons move up
  ASSERT_TRUE(ui.click(runLog));
  desktop.opened(2);
  ASSERT_TRUE(ui.click(memoryCard));
  desktop.opened(3);
  ASSERT_TRUE(ui.click(std::string(kIconComments) + "  Join the Quillon Discord"));
  EXPECT_EQ(desktop.opened(4), (std::vector<std::string>{launcherFolder().string(), "/games/Hearthmoor/run_log.txt",
                                                         "/games/Hearthmoor/extracted/mc0", kCommunityUrl}));
}

TEST(AdvancedPage, CheckboxesAndRestoreDefaults) {
  PageFrame ui(kAdvancedTab);
  ASSERT_TRUE(ui.click("Show the game's console window"));
  EXPECT_TRUE(ui.state.settings.show_console);
  ASSERT_TRUE(ui.click("Run the game at 60 FPS where your PC keeps up"));
  EXPECT_TRUE(ui.state.settings.fps60);

  LauncherSettings& s = ui.state.settings;
  s.elf = "/games/SLES_246.80";
  s.renderer = kRendererCpu;
  s.scale = 1;
  s.window_auto = false;
  s.volume = 7;
  s.mods = false;
  s.net_mode = kNetJoin;
  s.net_name = "Ada";
  s.net_code = "ABCD-EFGH";
  s.net_delay = 9;
  s.deck_scale = true;
  ui.frame();  // "Find automatically" now takes a line: the button moves down
  ASSERT_TRUE(ui.click("Restore default settings"));
  LauncherSettings expected;
  expected.elf = "/games/SLES_246.80";
  EXPECT_EQ(ui.state.settings, expected);
}

}  // namespace
