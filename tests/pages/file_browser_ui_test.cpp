// The file browser in real frames of the home screen, driven by the gamepad
// alone: in Game Mode, a player told "Game files not found" reaches Browse on
// the Advanced page with the d-pad, walks to the disc in the home folder and
// chooses it with A; B goes up and, at the top, closes. On a desktop without
// kdialog or zenity, Browse opens the same browser. The home folder is a
// temporary one ($HOME) holding the disc and a few other files. A pick that
// offers disc drives (the disc set-up's) takes a drive with a disc in, by
// gamepad, keys or mouse, and nothing from an empty one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "play/disc_drives.h"
#include "core/home_logic.h"
#include "page_frame.h"
#include "pages/file_pick.h"
#include "settings/install_layout.h"
#include "support/temp_folder.h"
#include "widgets/icons.h"
#include "support/scoped_variable.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using namespace page_ui;
using testing_support::TempFolder;
using testing_support::writeFile;

const char* kTitle = "Choose the game executable (SLES_246.80) from the extracted disc###fileBrowser";
constexpr int kCoopTab = 4;

std::string folderRow(const std::string& name) { return ui::iconLabel(kIconFolder, name); }
std::string fileRow(const std::string& name) { return ui::iconLabel(kIconFile, name); }

using testing_support::ScopedVariable;

// A home folder with the extracted disc two folders down.
struct Home {
  TempFolder dir;
  ScopedVariable home{"HOME", dir.path().string()};
  fs::path elf = dir / "Games" / "Hearthmoor" / "SLES_246.80";
  Home() {
    writeFile(elf, "\x7f" "ELF stand-in");
    writeFile(dir / "Games" / "Hearthmoor" / "readme.txt", "not the game");
    writeFile(dir / "Games" / "Hearthmoor" / "SYSTEM.CNF", "BOOT2");
    writeFile(dir / "notes.txt", "x");
    fs::create_directories(dir / "Music");
    fs::create_directories(dir / ".config");
  }
};

// Moves the gamepad cursor onto the item with the label: up to `tries`
// presses of `button`; false when it never gets there.
bool padTo(PageFrame& ui, UiHarness& harness, const std::string& label, PadButton button, int tries = 40) {
  for (int i = 0; i < tries; ++i) {
    const ui_hooks::Item* item = ui.find(label);
    if (item && harness.navId() == item->id) return true;
    ui.pressPad(button);
  }
  const ui_hooks::Item* item = ui.find(label);
  return item && harness.navId() == item->id;
}

bool cursorOn(PageFrame& ui, UiHarness& harness, const std::string& label) {
  const ui_hooks::Item* item = ui.find(label);
  return item && harness.navId() == item->id;
}

class FileBrowserPad : public ::testing::Test {
 protected:
  UiHarness harness{1.25f, ImVec2(1280, 800)};
  PageFrame ui{harness, nullptr};
  Home home;

  void SetUp() override {
    harness.state.couchMode = harness.state.gameMode = true;
    harness.state.statusText = kGameFilesNotFound;
    harness.state.statusIsError = true;
    harness.input.pad.available = true;
    ui.open(kAdvancedTab);
    ui.frames(2);
  }
  void TearDown() override {
    // The browser is closed as a player would close it, so none outlives the test.
    for (int i = 0; i < 64 && harness.records.filePick.browserOpen(); ++i) ui.pressPad(kPadB);
  }

  void openBrowserWithPad() {
    ASSERT_TRUE(padTo(ui, harness, "Browse...", kPadUp) || padTo(ui, harness, "Browse...", kPadDown));
    ui.pressPad(kPadA);
    ui.frames(2);
    ASSERT_TRUE(harness.popupOpen(kTitle));
  }
};

TEST_F(FileBrowserPad, GameModeFromNotFoundToPlayableWithTheGamepadAlone) {
  ASSERT_TRUE(ui.shows(kGameFilesNotFound));
  openBrowserWithPad();
  EXPECT_TRUE(ui.shows("Only a file named like SLES_246.80 can be chosen."));
  EXPECT_TRUE(ui.shows("A  open     B  up one folder"));

  // The shoulder buttons change no tab behind the browser.
  harness.pressShoulder(true);
  ui.frame();
  EXPECT_EQ(harness.state.currentTab, kAdvancedTab);
  EXPECT_TRUE(harness.popupOpen(kTitle));

  // Left to the shortcuts, onto Home, A.
  ASSERT_TRUE(padTo(ui, harness, ui::iconLabel(kIconHouse, "Home"), kPadLeft, 3) ||
              padTo(ui, harness, ui::iconLabel(kIconHouse, "Home"), kPadUp));
  EXPECT_TRUE(harness.navCursorVisible());
  ui.pressPad(kPadA);
  ui.frames(2);
  EXPECT_TRUE(ui.shows(home.dir.path().string()));
  EXPECT_FALSE(ui.shows(".config")) << "hidden folders are left out";
  EXPECT_TRUE(cursorOn(ui, harness, folderRow("Games"))) << "the cursor rests on the first entry";

  ui.pressPad(kPadA);
  ui.frames(2);
  EXPECT_TRUE(cursorOn(ui, harness, folderRow("Hearthmoor")));
  ui.pressPad(kPadA);
  ui.frames(2);
  // readme.txt and SYSTEM.CNF are shown dimmed; the cursor skips to the game.
  ASSERT_NE(ui.find(fileRow("readme.txt")), nullptr);
  EXPECT_TRUE(ui.find(fileRow("readme.txt"))->disabled);
  EXPECT_TRUE(cursorOn(ui, harness, fileRow("SLES_246.80")));

  // B goes up, back onto the folder left; A goes in again.
  ui.pressPad(kPadB);
  ui.frames(2);
  EXPECT_TRUE(harness.popupOpen(kTitle));
  EXPECT_TRUE(cursorOn(ui, harness, folderRow("Hearthmoor")));
  ui.pressPad(kPadA);
  ui.frames(2);
  ASSERT_TRUE(cursorOn(ui, harness, fileRow("SLES_246.80")));

  ui.pressPad(kPadA);
  ui.frames(2);
  EXPECT_FALSE(harness.popupOpen(kTitle));
  EXPECT_EQ(harness.state.gameExecutable, home.elf);
  EXPECT_EQ(harness.state.settings.elf, home.elf.string());
  EXPECT_EQ(harness.state.statusText, "") << "the not-found status clears";
  EXPECT_FALSE(harness.state.statusIsError);
  EXPECT_TRUE(ui.shows(home.elf.string()));
}

TEST_F(FileBrowserPad, BAtTheTopClosesWithoutChoosing) {
  openBrowserWithPad();
  int presses = 0;
  while (harness.popupOpen(kTitle) && presses < 64) {
    ui.pressPad(kPadB);
    ui.frame();
    ++presses;
  }
  EXPECT_FALSE(harness.popupOpen(kTitle));
  EXPECT_GT(presses, 1) << "B went up first";
  EXPECT_TRUE(harness.state.gameExecutable.empty());
  EXPECT_EQ(harness.state.statusText, kGameFilesNotFound);
  ui.frames(2);
  EXPECT_NE(ui.find("Browse..."), nullptr) << "the page is back, Browse offered again";
}

// A file named like the executable that is not an ELF file: the browser lets
// the player choose it, and the status says what is wrong with it.
TEST_F(FileBrowserPad, ANameAloneIsNotEnough) {
  writeFile(home.elf, "not an executable");
  openBrowserWithPad();
  ASSERT_TRUE(padTo(ui, harness, ui::iconLabel(kIconHouse, "Home"), kPadLeft, 3) ||
              padTo(ui, harness, ui::iconLabel(kIconHouse, "Home"), kPadUp));
  for (int i = 0; i < 4; ++i) {
    ui.pressPad(kPadA);
    ui.frames(2);
  }
  EXPECT_FALSE(harness.popupOpen(kTitle));
  EXPECT_TRUE(harness.state.gameExecutable.empty());
  EXPECT_EQ(harness.state.statusText,
            "That is not the game executable: choose SLES_246.80 from the extracted disc, not the disc image.");
}

// On a desktop with neither kdialog nor zenity, Browse opens our browser;
// the mouse works it as well as the pad.
TEST(FileBrowserDesktop, WithoutADialogBrowseOpensOurBrowser) {
  Home home;
  TempFolder noTools;
  ScopedVariable path("PATH", noTools.path().string());
  PageFrame ui(kAdvancedTab);
  ui.state.statusText = kGameFilesNotFound;
  ui.state.statusIsError = true;
  ASSERT_TRUE(ui.click("Browse..."));
  ui.frames(2);
  ASSERT_TRUE(ui.popupOpen(kTitle));
  EXPECT_FALSE(ui.shows("A  open")) << "no gamepad, no pad hint";
  // Each click changes the folder at the end of its frame: one more shows it.
  ASSERT_TRUE(ui.click(ui::iconLabel(kIconHouse, "Home")));
  ui.frame();
  ASSERT_TRUE(ui.click(folderRow("Games")));
  ui.frame();
  ASSERT_TRUE(ui.click(folderRow("Hearthmoor")));
  ui.frame();
  ASSERT_TRUE(ui.click(fileRow("readme.txt")));
  EXPECT_TRUE(ui.popupOpen(kTitle)) << "a dimmed file is not chosen";
  EXPECT_TRUE(ui.state.gameExecutable.empty());
  ASSERT_TRUE(ui.click(fileRow("SLES_246.80")));
  ui.frame();
  EXPECT_FALSE(ui.popupOpen(kTitle));
  EXPECT_EQ(ui.state.gameExecutable, home.elf);
  EXPECT_EQ(ui.state.statusText, "");

  // Cancel closes it with nothing changed.
  ASSERT_TRUE(ui.click("Browse..."));
  ui.frames(2);
  ASSERT_TRUE(ui.popupOpen(kTitle));
  ASSERT_TRUE(ui.click("Cancel"));
  ui.frame();
  EXPECT_FALSE(ui.popupOpen(kTitle));
  EXPECT_EQ(ui.state.gameExecutable, home.elf);
}

// Choose... on the Co-op page, on a desktop without a dialog: the same browser
// takes only .ini files, and the one chosen is installed as eos.ini.
TEST(FileBrowserDesktop, ChooseEosIniWithoutADialog) {
  struct Cleanup {
    ~Cleanup() {
      std::error_code ec;
      fs::remove(eosIniFile(), ec);
    }
  } cleanup;
  Home home;
  writeFile(home.dir / "Downloads" / "eos.ini", "ClientId = xyz\n");
  writeFile(home.dir / "Downloads" / "eos.ini.example", "ClientId = \n");
  TempFolder noTools;
  ScopedVariable path("PATH", noTools.path().string());
  PageFrame ui(kCoopTab);
  ui.state.settings.net_mode = kNetJoin;
  ui.frames(2);
  ASSERT_TRUE(ui.shows("Missing"));
  ASSERT_TRUE(ui.click("Choose..."));
  ui.frames(2);
  const char* title = "Choose eos.ini###fileBrowser";
  ASSERT_TRUE(ui.popupOpen(title));
  EXPECT_TRUE(ui.shows("Only an .ini file can be chosen."));
  ASSERT_TRUE(ui.click(ui::iconLabel(kIconHouse, "Home")));
  ui.frame();
  ASSERT_TRUE(ui.click(folderRow("Downloads")));
  ui.frame();
  ASSERT_NE(ui.find(fileRow("eos.ini.example")), nullptr);
  EXPECT_TRUE(ui.find(fileRow("eos.ini.example"))->disabled);
  ASSERT_TRUE(ui.click(fileRow("eos.ini")));
  ui.frames(2);
  EXPECT_FALSE(ui.popupOpen(title));
  EXPECT_EQ(testing_support::readFile(eosIniFile()), "ClientId = xyz\n");
  EXPECT_TRUE(ui.shows("Found"));
}

// ---------------------------------------------------------------------------
// Disc drives among the shortcuts, as the disc set-up offers them: two drives
// of a fake machine, sr0 with a labelled disc in and sr1 empty, listed by the
// real listing from a fake /dev and /sys.

struct TwoDrives {
  TempFolder dir;
  fs::path dev = dir / "dev";
  std::vector<DiscDrive> drives;
  TwoDrives() {
    writeFile(dev / "sr0", "");
    writeFile(dev / "sr1", "");
    writeFile(dir / "sys" / "block" / "sr0" / "size", "1433600\n");
    writeFile(dir / "sys" / "block" / "sr1" / "size", "0\n");
    fs::create_directories(dev / "disk" / "by-label");
    fs::create_symlink("../../sr0", dev / "disk" / "by-label" / "HEARTHMOOR");
    drives = listDiscDrives(dev, dir / "sys");
  }
};

const char* kDiscTitle = "Choose the game disc###fileBrowser";
const std::string kLabelledDrive = ui::iconLabel(kIconCompactDisc, "Disc drive sr0: HEARTHMOOR");
const std::string kEmptyDrive = ui::iconLabel(kIconCompactDisc, "Disc drive sr1: no disc");

// What the pick handed back; the callback is a plain function.
struct Answer {
  int count = 0;
  fs::path chosen;
};
Answer gAnswer;
void keepAnswer(LauncherState&, const fs::path& chosen) {
  ++gAnswer.count;
  gAnswer.chosen = chosen;
}

void startDiscPick(UiHarness& harness, const TwoDrives& machine, BrowseMode mode, bool drivesChoosable,
                   const fs::path& startFolder = {}) {
  gAnswer = {};
  FilePickRequest request;
  request.title = "Choose the game disc";
  request.hint = "A disc image, a folder with the extracted disc, or a drive with the disc in.";
  request.mode = mode;
  request.rule = [](const fs::path& path, bool isFolder) { return isFolder || path.extension() == ".iso"; };
  request.extraShortcuts = discDriveShortcuts(machine.drives);
  request.drivesChoosable = drivesChoosable;
  request.startFolder = startFolder;
  request.onChosen = keepAnswer;
  ASSERT_TRUE(harness.records.filePick.start(harness.state, std::move(request)));
}

// In Game Mode, with the gamepad alone: over to the shortcuts, down to the
// drive with the disc (never onto the empty one), A. In either browse mode the
// browser closes with the drive's device.
TEST_F(FileBrowserPad, ADriveWithADiscIsChosenWithTheGamepad) {
  ASSERT_EQ(harness.state.currentTab, kAdvancedTab);
  TwoDrives machine;
  ASSERT_EQ(machine.drives.size(), 2u);
  for (BrowseMode mode : {BrowseMode::ChooseFile, BrowseMode::ChooseFolder}) {
    SCOPED_TRACE(mode == BrowseMode::ChooseFile ? "choose a file" : "choose a folder");
    startDiscPick(harness, machine, mode, true);
    ui.frames(2);
    ASSERT_TRUE(harness.popupOpen(kDiscTitle));
    ASSERT_NE(ui.find(kEmptyDrive), nullptr);
    EXPECT_TRUE(ui.find(kEmptyDrive)->disabled) << "an empty drive is dimmed";
    ASSERT_NE(ui.find(kLabelledDrive), nullptr);
    EXPECT_FALSE(ui.find(kLabelledDrive)->disabled);

    ASSERT_TRUE(padTo(ui, harness, ui::iconLabel(kIconHouse, "Home"), kPadLeft, 3) ||
                padTo(ui, harness, ui::iconLabel(kIconHouse, "Home"), kPadUp));
    ASSERT_TRUE(padTo(ui, harness, kLabelledDrive, kPadDown, 6));
    for (int i = 0; i < 4; ++i) {
      ui.pressPad(kPadDown);
      EXPECT_FALSE(cursorOn(ui, harness, kEmptyDrive)) << "the cursor skips the empty drive";
    }
    ASSERT_TRUE(padTo(ui, harness, kLabelledDrive, kPadUp, 6));
    ui.pressPad(kPadA);
    ui.frames(2);
    EXPECT_FALSE(harness.popupOpen(kDiscTitle));
    EXPECT_EQ(gAnswer.count, 1);
    EXPECT_EQ(gAnswer.chosen, machine.dev / "sr0");
  }
}

// The empty drive, and any drive where the pick does not take drives, does
// nothing when clicked; the pick stays open and nothing is handed back.
TEST_F(FileBrowserPad, ADriveThatCannotBeChosenDoesNothing) {
  TwoDrives machine;
  struct Case {
    const char* name;
    bool drivesChoosable;
    std::string clicked;
  };
  const Case cases[] = {
      {"the empty drive", true, kEmptyDrive},
      {"a disc, but the pick takes no drives", false, kLabelledDrive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startDiscPick(harness, machine, BrowseMode::ChooseFile, c.drivesChoosable);
    ui.frames(2);
    ASSERT_TRUE(harness.popupOpen(kDiscTitle));
    ASSERT_NE(ui.find(c.clicked), nullptr);
    EXPECT_TRUE(ui.find(c.clicked)->disabled);
    ASSERT_TRUE(ui.click(c.clicked));
    ui.frames(2);
    EXPECT_TRUE(harness.popupOpen(kDiscTitle));
    EXPECT_EQ(gAnswer.count, 0);
    // Nor does the gamepad's cursor ever rest on it, so A cannot choose it.
    ASSERT_TRUE(padTo(ui, harness, ui::iconLabel(kIconHouse, "Home"), kPadLeft, 3) ||
                padTo(ui, harness, ui::iconLabel(kIconHouse, "Home"), kPadUp));
    for (int i = 0; i < 6; ++i) {
      ui.pressPad(kPadDown);
      EXPECT_FALSE(cursorOn(ui, harness, c.clicked));
    }
    EXPECT_EQ(gAnswer.count, 0);
    for (int i = 0; i < 64 && harness.records.filePick.browserOpen(); ++i) ui.pressPad(kPadB);
    ASSERT_FALSE(harness.records.filePick.browserOpen());
  }
}

// On a desktop with kdialog installed, a pick that offers drives still opens
// our browser (the dialog could not show them), and the keys alone choose the
// drive: arrows onto it, Enter.
TEST(FileBrowserDesktop, APickWithDrivesOpensOurBrowserAndEnterChoosesADrive) {
  Home home;
  TwoDrives machine;
  TempFolder tools;
  writeFile(tools / "kdialog", "#!/bin/sh\nexit 0\n");
  ::chmod((tools / "kdialog").c_str(), 0755);
  ScopedVariable path("PATH", tools.path().string() + ":/usr/bin:/bin");
  UiHarness harness;
  PageFrame ui(harness, nullptr);
  ui.open(kAdvancedTab);
  ASSERT_FALSE(harness.state.couchMode);
  startDiscPick(harness, machine, BrowseMode::ChooseFile, true, home.dir.path());
  ui.frames(2);
  ASSERT_TRUE(harness.popupOpen(kDiscTitle)) << "the desktop's dialog was started instead";
  ASSERT_TRUE(cursorOn(ui, harness, folderRow("Games"))) << "the cursor starts on the first entry";
  ui.pressKey(ImGuiKey_LeftArrow);
  ASSERT_TRUE(cursorOn(ui, harness, ui::iconLabel(kIconHouse, "Home"))) << "Left leads to the places";
  for (int i = 0; i < 8 && !cursorOn(ui, harness, kLabelledDrive); ++i) ui.pressKey(ImGuiKey_DownArrow);
  ASSERT_TRUE(cursorOn(ui, harness, kLabelledDrive));
  ui.pressKey(ImGuiKey_Enter);
  ui.frames(2);
  EXPECT_FALSE(harness.popupOpen(kDiscTitle));
  EXPECT_EQ(gAnswer.count, 1);
  EXPECT_EQ(gAnswer.chosen, machine.dev / "sr0");
}

}  // namespace
