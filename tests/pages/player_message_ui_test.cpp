// A game start that fails, in real frames of the home screen with the pad
// alone. In Game Mode the player is told inside the window and answers there
// (A tries again or rebuilds, B closes) while no desktop tool runs; on the
// desktop the desktop's warning box is shown as before. Stand-in kdialog and
// zenity, first on PATH, note every call. A Nintendo pad confirms with its A
// on the right; the home screen's hints name each kind's own buttons. The
// files lie beside this test program, its launcher folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "page_frame.h"
#include "settings/install_layout.h"
#include "support/scoped_variable.h"
#include "support/temp_folder.h"

using namespace launcher;

namespace {

using namespace page_ui;
using testing_support::readFile;
using testing_support::ScopedVariable;
using testing_support::TempFolder;
using testing_support::writeFile;

constexpr const char* kDialog = "The game did not start###playerMessage";
constexpr const char* kBuildDialog = "Build the game";
constexpr const char* kError = "Cannot start ps2EntryRunner: Permission denied";

// A launcher folder whose game cannot start (ps2EntryRunner may not run), and
// stand-in desktop tools that only note that they were called.
class FailedStart : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path folder = launcherFolder();
    std::error_code ec;
    fs::remove(folder / "launcher.ini", ec);
    ASSERT_TRUE(writeFile(folder / "ps2EntryRunner", "#!/bin/sh\nexit 0\n"));
    ::chmod((folder / "ps2EntryRunner").c_str(), 0600);
    ASSERT_TRUE(writeFile(folder / "build_game.sh", "#!/bin/sh\nexit 0\n"));
    elf_ = folder / "extracted" / "SLES_246.80";
    ASSERT_TRUE(writeFile(elf_, "\x7f" "ELF stand-in"));
    for (const char* tool : {"kdialog", "zenity"}) {
      writeFile(tools_ / tool, "#!/bin/sh\necho \"${0##*/} $*\" >> '" + (tools_ / "calls.txt").string() + "'\n");
      ::chmod((tools_ / tool).c_str(), 0755);
    }
  }
  void TearDown() override {
    std::error_code ec;
    for (const char* name : {"ps2EntryRunner", "build_game.sh", "extracted", "launcher.ini"})
      fs::remove_all(launcherFolder() / name, ec);
  }

  // The home screen with a pad, the game executable known.
  void start(bool gameMode, PadKind kind = PadKind::Xbox) {
    harness.state.couchMode = harness.state.gameMode = gameMode;
    harness.state.gameExecutable = elf_;
    harness.input.pad.available = true;
    harness.input.pad.kind = kind;
    ui.frames(3);
  }
  // Start is the main button: PLAY.
  void play() {
    harness.pressStart();
    ui.frames(3);
  }
  std::string toolCalls() const { return readFile(tools_ / "calls.txt"); }

  TempFolder tools_;
  ScopedVariable path_{"PATH", tools_.path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")};
  fs::path elf_;
  UiHarness harness{1.25f, ImVec2(1280, 800)};
  PageFrame ui{harness, nullptr};
};

TEST_F(FailedStart, InGameModeTheMessageIsInsideTheWindowAndAnsweredWithThePad) {
  start(true);
  play();
  ASSERT_TRUE(harness.popupOpen(kDialog)) << ui.lastText();
  EXPECT_TRUE(ui.shows(kError));
  EXPECT_EQ(harness.state.statusText, kError);
  EXPECT_TRUE(ui.shows("A  select     B  close")) << ui.lastText();

  // A takes the focused button, "Try again": the start runs its checks and
  // saves the settings again, fails again and says so again.
  fs::remove(launcherFolder() / "launcher.ini");
  ui.pressPad(kPadA);
  ui.frames(3);
  EXPECT_TRUE(fs::exists(launcherFolder() / "launcher.ini")) << "the start was tried again";
  ASSERT_TRUE(harness.popupOpen(kDialog));
  EXPECT_EQ(harness.state.messages.size(), 1u);

  // Right to "Rebuild the game", A: the build dialog, which B closes.
  ui.pressPad(kPadRight);
  ui.pressPad(kPadA);
  ui.frames(3);
  EXPECT_FALSE(harness.popupOpen(kDialog));
  ASSERT_TRUE(harness.popupOpen(kBuildDialog)) << ui.lastText();
  ui.pressPad(kPadB);
  ui.frames(2);
  EXPECT_FALSE(harness.popupOpen(kBuildDialog));

  // Once more; B closes the message and nothing else opens.
  play();
  ASSERT_TRUE(harness.popupOpen(kDialog));
  ui.pressPad(kPadB);
  ui.frames(3);
  EXPECT_FALSE(harness.popupOpen(kDialog));
  EXPECT_FALSE(harness.popupOpen(kBuildDialog));
  EXPECT_TRUE(harness.state.messages.empty());
  EXPECT_EQ(harness.state.statusText, kError) << "the bottom bar keeps the reason";
  EXPECT_EQ(toolCalls(), "") << "no desktop tool ran in Game Mode";
}

TEST_F(FailedStart, OnTheDesktopTheDesktopsBoxIsShown) {
  start(false);
  play();
  EXPECT_FALSE(harness.popupOpen(kDialog));
  EXPECT_TRUE(harness.state.messages.empty());
  EXPECT_EQ(harness.state.statusText, kError);
  // The box runs from a thread of its own: we wait for its call.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (toolCalls().empty() && std::chrono::steady_clock::now() < deadline) {
    ui.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(toolCalls(), std::string("kdialog --title Quillon --sorry ") + kError + "\n");
}

// A Switch player confirms with A, the right-hand button, and goes back with
// B at the bottom, as everywhere on their console; the hints say so.
TEST_F(FailedStart, ANintendoPadConfirmsOnTheRight) {
  start(true, PadKind::Nintendo);
  play();
  ASSERT_TRUE(harness.popupOpen(kDialog));
  EXPECT_TRUE(ui.shows("A  select     B  close")) << ui.lastText();
  fs::remove(launcherFolder() / "launcher.ini");
  ui.pressPad(kPadB);  // the right-hand button, A on this pad
  ui.frames(3);
  EXPECT_TRUE(fs::exists(launcherFolder() / "launcher.ini")) << "the right-hand button took \"Try again\"";
  ASSERT_TRUE(harness.popupOpen(kDialog));
  ui.pressPad(kPadA);  // the bottom button, B on this pad
  ui.frames(3);
  EXPECT_FALSE(harness.popupOpen(kDialog));
  EXPECT_TRUE(harness.state.messages.empty());
}

// ---------------------------------------------------------------------------
// Hints

TEST(PadHints, EveryKindNamesItsOwnButtons) {
  struct Case {
    const char* name;
    PadKind kind;
    const char* header;  // the home screen's line, in words
  };
  const Case kCases[] = {
      {"Xbox-style", PadKind::Xbox, "A  select     B  back     LB / RB  tabs     START  play"},
      {"PlayStation", PadKind::PlayStation, "Cross  select     Circle  back     L1 / R1  tabs     OPTIONS  play"},
      {"Nintendo", PadKind::Nintendo, "A  select     B  back     L / R  tabs     +  play"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    UiHarness harness(1.0f, ImVec2(1280, 800));
    PageFrame ui(harness, nullptr);
    harness.input.pad.available = true;
    harness.input.pad.kind = c.kind;
    ui.frames(2);
    EXPECT_TRUE(ui.shows(c.header)) << ui.lastText();
  }
  // No pad, no hints.
  UiHarness harness(1.0f, ImVec2(1280, 800));
  PageFrame ui(harness, nullptr);
  ui.frames(2);
  EXPECT_FALSE(ui.shows("A  select")) << ui.lastText();
}

}  // namespace
