// "Set up from disc..." in real frames of the home screen, in Game Mode with
// the gamepad alone: from "Game files not found", left to the offer beside the
// status, A opens our browser in the launcher folder with the cursor on the
// disc image, A chooses it and the real qln_setup copies it (polled as the
// frame loop polls it), the bar shows the setup with the focus on Cancel,
// and at the end BUILD GAME has the focus and A opens the build dialog. The
// launcher folder is a temporary one holding qln_setup and a genisoimage image.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/home_logic.h"
#include "page_frame.h"
#include "pages/disc_setup_pick.h"
#include "pages/file_pick.h"
#include "play/disc_setup.h"
#include "support/programs.h"
#include "support/temp_folder.h"
#include "widgets/icons.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using namespace page_ui;
using testing_support::runProgram;
using testing_support::TempFolder;
using testing_support::writeFile;

const char* kBrowser = "Set up from disc: choose your Hearthmoor disc###fileBrowser";

bool cursorOn(PageFrame& ui, UiHarness& harness, const std::string& label) {
  const ui_hooks::Item* item = ui.find(label);
  return item && harness.navId() == item->id;
}

TEST(DiscSetupPad, FromNotFoundToBuildGameWithTheGamepadAlone) {
  TempFolder dir;
  const fs::path folder = dir / "launcher";
  fs::create_directories(dir / "tree" / "DATA");
  ASSERT_EQ(runProgram({"bash", QLN_SOURCE_DIR "/scripts/make_standin_elf.sh", (dir / "tree" / "SLES_246.80").string()})
                .exitCode,
            0);
  writeFile(dir / "tree" / "DATA" / "TOWN.BIN", std::string(40000, 't'));
  fs::create_directories(folder / "lib");
  ASSERT_EQ(runProgram({"genisoimage", "-quiet", "-o", (folder / "Hearthmoor.iso").string(), (dir / "tree").string()})
                .exitCode,
            0);
  fs::copy_file(QLN_SETUP_PATH, folder / "qln_setup");
  writeFile(folder / "notes.txt", "not a disc");

  UiHarness harness(1.25f, ImVec2(1280, 800));
  PageFrame ui(harness, nullptr);
  harness.state.couchMode = harness.state.gameMode = true;
  harness.state.discSetup.folder = folder;
  harness.state.statusText = kGameFilesNotFound;
  harness.state.statusIsError = true;
  harness.facts.gameBuilt = false;
  harness.facts.buildScriptPresent = true;
  harness.facts.setupToolPresent = true;
  harness.input.pad.available = true;
  ui.open(kDisplayTab);
  ui.frames(2);

  // The main button has the focus; the offer is one press to the left.
  ASSERT_TRUE(ui.shows(kSetUpFromDisc));
  ui.pressPad(kPadLeft);
  ui.frames(2);
  ASSERT_TRUE(cursorOn(ui, harness, kSetUpFromDisc));
  ui.pressPad(kPadA);
  ui.frames(2);
  ASSERT_TRUE(harness.popupOpen(kBrowser));
  EXPECT_TRUE(ui.shows(folder.string())) << "it opens in the launcher folder";
  EXPECT_TRUE(ui.find(ui::iconLabel(kIconFile, "notes.txt"))->disabled);
  ASSERT_TRUE(cursorOn(ui, harness, ui::iconLabel(kIconFile, "Hearthmoor.iso")));

  ui.pressPad(kPadA);
  ui.frames(2);
  EXPECT_FALSE(harness.popupOpen(kBrowser));
  ASSERT_TRUE(discSetupRunning(harness.state));
  EXPECT_TRUE(ui.shows("Setting up from disc  -  Reading the disc"));
  EXPECT_TRUE(ui.shows("SETTING UP"));
  EXPECT_TRUE(cursorOn(ui, harness, "Cancel")) << "the gamepad can reach Cancel at once";

  // The frame loop's polling, until qln_setup is done.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (discSetupRunning(harness.state) && std::chrono::steady_clock::now() < deadline) {
    pollDiscSetup(harness.state, ImGui::GetTime() + 100.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(discSetupRunning(harness.state));
  ui.frames(3);
  EXPECT_EQ(harness.state.gameExecutable, folder / "extracted" / "SLES_246.80");
  EXPECT_TRUE(ui.shows(kNotBuiltText)) << ui.lastText();
  EXPECT_FALSE(ui.shows(kSetUpFromDisc));
  const std::string buildGame = mainButtonLabel(MainButtonCase::BuildGame);
  ASSERT_TRUE(cursorOn(ui, harness, buildGame)) << "BUILD GAME has the focus";
  ui.pressPad(kPadA);
  ui.frames(2);
  EXPECT_TRUE(harness.popupOpen("Build the game"));
}

}  // namespace
