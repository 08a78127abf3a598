// The Mods page in real frames of the home screen: the table over mod folders
// built by each test, clicks and typing that rewrite mod.ini on the spot, the
// "Load mods" switch, Game Mode, and the mods folder beside this test program
// (its launcher folder, shared with no other test program) for the folder
// buttons and Refresh. Odd and hostile mod.ini files must leave the page working.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "core/home_logic.h"
#include "desktop_fakes.h"
#include "mods/mod_catalogue.h"
#include "mods/mod_ini.h"
#include "mods/mods_folder.h"
#include "page_frame.h"
#include "settings/install_layout.h"
#include "support/programs.h"
#include "support/temp_folder.h"
#include "widgets/icons.h"

using namespace launcher;

namespace {

using namespace page_ui;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

const std::string kOpenModsFolder = std::string(kIconFolderOpen) + "  Open mods folder";
const std::string kRefresh = std::string(kIconRotate) + "  Refresh";
const std::string kHowTo = std::string(kIconFileLines) + "  How to make a mod";

// Three mods: Lanterns (one file, no textures), a code mod whose folder name
// holds printf directives, and one switched off.
void makeSampleMods(const fs::path& mods) {
  writeFile(mods / "Lanterns" / "mod.ini",
            "; my mod\nname = Lanterns\nversion = 1.2\nauthor = Ada\ndescription = Warm light at night.\n"
            "Enabled = true\n");
  writeFile(mods / "Lanterns" / "files" / "DATA" / "LANTERN.BIN", "x");
  writeFile(mods / "%s%n Code" / "mod.dll", "code");
  writeFile(mods / "%s%n Code" / "files" / "A.BIN", "x");
  writeFile(mods / "%s%n Code" / "files" / "deep" / "B.BIN", "x");
  writeFile(mods / "%s%n Code" / "textures" / "t.png", "x");
  writeFile(mods / "Off" / "mod.ini", "enabled = off\npriority = 3\n");
}

struct ModsUi : PageFrame {
  ModsUi() : PageFrame(kModsTab) {}
  void load(const fs::path& mods) {
    state.modList = scanModsIn(mods);
    frame();
  }
};

TEST(ModsPage, TableShowsTheCatalogue) {
  TempFolder dir;
  makeSampleMods(dir / "mods");
  ModsUi ui;
  ui.load(dir / "mods");
  ASSERT_EQ(ui.state.modList.size(), 3u);

  EXPECT_TRUE(ui.shows("Enabled mods below are loaded when the game starts."));
  for (const char* header : {"On", "Mod", "Priority"}) EXPECT_TRUE(ui.shows(header)) << header;
  EXPECT_TRUE(ui.shows("Lanterns v1.2 by Ada"));
  EXPECT_TRUE(ui.shows("Warm light at night."));
  EXPECT_TRUE(ui.shows("1 file, 0 textures  -  mods/Lanterns"));
  EXPECT_TRUE(ui.shows("Code mod (F2 in game), 2 files, 1 texture  -  mods/%s%n Code"));
  EXPECT_TRUE(ui.shows("0 files, 0 textures  -  mods/Off"));

  const std::vector<ui_hooks::Item> boxes = ui.findAll("##on");
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_TRUE(boxes[0].checked);   // %s%n Code
  EXPECT_TRUE(boxes[1].checked);   // Lanterns
  EXPECT_FALSE(boxes[2].checked);  // Off
  EXPECT_EQ(ui.findAll("##pri").size(), 3u);
  EXPECT_EQ(ui.findAll(kIconFolderOpen).size(), 3u) << "one folder button per mod";
  EXPECT_TRUE(ui.shows("GPU  -  3x  -  windowed  -  2 mods")) << "the ready line counts the active mods";
}

TEST(ModsPage, OnBoxAndPriorityRewriteModIniAtOnce) {
  TempFolder dir;
  makeSampleMods(dir / "mods");
  const fs::path lanterns = dir / "mods" / "Lanterns" / "mod.ini";
  ModsUi ui;
  ui.load(dir / "mods");

  ASSERT_TRUE(ui.click(ui.findAll("##on")[1]));
  EXPECT_FALSE(ui.state.modList[1].enabled);
  EXPECT_EQ(readFile(lanterns), "; my mod\nname = Lanterns\nversion = 1.2\nauthor = Ada\n"
                                "description = Warm light at night.\nenabled = false\n");

  // Every change of the typed number is written.
  ASSERT_TRUE(ui.click(ui.findAll("##pri")[1]));  // its text comes selected
  ui.type("4");
  EXPECT_EQ(ui.state.modList[1].priority, 4);
  EXPECT_NE(readFile(lanterns).find("\npriority = 4\n"), std::string::npos);
  ui.type("2");
  EXPECT_NE(readFile(lanterns).find("\npriority = 42\n"), std::string::npos);
  ui.pressKey(ImGuiKey_Enter);
  ASSERT_TRUE(ui.click(ui.findAll("+")[1]));
  EXPECT_EQ(ui.state.modList[1].priority, 43);
  EXPECT_NE(readFile(lanterns).find("\npriority = 43\n"), std::string::npos);

  // The order stays: it depends on names only.
  EXPECT_EQ(ui.state.modList[1].folderName, "Lanterns");
  // A mod without mod.ini gets one with the single line.
  ASSERT_TRUE(ui.click(ui.findAll("##on")[0]));
  EXPECT_EQ(readFile(dir / "mods" / "%s%n Code" / "mod.ini"), "enabled = false\n");

  ASSERT_TRUE(ui.hover("##pri", 40));
  EXPECT_TRUE(ui.shows("Higher loads later and wins when two mods replace the same file."));
}

TEST(ModsPage, LoadModsOffGreysTheListButNotTheButtons) {
  TempFolder dir;
  makeSampleMods(dir / "mods");
  const std::string before = readFile(dir / "mods" / "Lanterns" / "mod.ini");
  ModsUi ui;
  ui.load(dir / "mods");
  ASSERT_TRUE(ui.click("Load mods"));
  ui.frame();
  EXPECT_FALSE(ui.state.settings.mods);
  EXPECT_TRUE(ui.shows("The game starts without any mods."));
  EXPECT_TRUE(ui.find("##on")->disabled);
  EXPECT_TRUE(ui.find("##pri")->disabled);
  EXPECT_TRUE(ui.find(kIconFolderOpen)->disabled);
  for (const std::string& label : {kRefresh, kOpenModsFolder, kHowTo}) {
    ASSERT_NE(ui.find(label), nullptr) << label;
    EXPECT_FALSE(ui.find(label)->disabled) << label;
  }
  ui.click(ui.findAll("##on")[1]);
  EXPECT_TRUE(ui.state.modList[1].enabled);
  EXPECT_EQ(readFile(dir / "mods" / "Lanterns" / "mod.ini"), before);
  EXPECT_TRUE(ui.shows("GPU  -  3x  -  windowed")) << "no mods in the ready line";
  EXPECT_FALSE(ui.shows("2 mods"));
}

TEST(ModsPage, EmptyCatalogueShowsTheNotice) {
  ModsUi ui;
  EXPECT_TRUE(ui.shows("No mods installed yet."));
  EXPECT_TRUE(ui.shows("Put each mod in its own folder inside the mods folder, then press Refresh."));
  EXPECT_EQ(ui.find("##on"), nullptr);
  EXPECT_FALSE(ui.shows("Priority"));
}

TEST(ModsPage, GameModeLeavesOutTheDesktopButtons) {
  TempFolder dir;
  makeSampleMods(dir / "mods");
  ModsUi ui;
  ui.state.gameMode = true;
  ui.load(dir / "mods");
  EXPECT_EQ(ui.find(kOpenModsFolder), nullptr);
  EXPECT_EQ(ui.find(kHowTo), nullptr);
  EXPECT_EQ(ui.find(kIconFolderOpen), nullptr) << "three columns: no folder buttons";
  EXPECT_NE(ui.find(kRefresh), nullptr);
  EXPECT_TRUE(ui.shows("Or add mod folders from Desktop Mode, in " + modsFolder().string()));
  EXPECT_EQ(ui.findAll("##on").size(), 3u);
}

// A pad has no keys to type a number with: in Game Mode the priority is
// stepped by its two buttons, and nothing starts typing.
TEST(ModsPage, GameModeStepsThePriorityWithoutTyping) {
  TempFolder dir;
  makeSampleMods(dir / "mods");
  const fs::path lanterns = dir / "mods" / "Lanterns" / "mod.ini";
  ModsUi ui;
  ui.state.gameMode = true;
  ui.load(dir / "mods");
  EXPECT_TRUE(ui.findAll("##pri").empty()) << "no typed number field in Game Mode";
  ASSERT_EQ(ui.findAll("+").size(), 3u);
  ASSERT_TRUE(ui.click(ui.findAll("+")[1]));
  ASSERT_TRUE(ui.click(ui.findAll("+")[1]));
  ASSERT_TRUE(ui.click(ui.findAll("-")[1]));
  EXPECT_EQ(ui.state.modList[1].priority, 1);
  EXPECT_NE(readFile(lanterns).find("\npriority = 1\n"), std::string::npos);
  EXPECT_EQ(ui.state.modList[2].priority, 3) << "the other rows keep theirs";
  ui.frame();
  EXPECT_FALSE(ImGui::GetIO().WantTextInput);
}

// The real mods folder beside this program: created with our README by the
// folder buttons, listed again by Refresh (also with "Load mods" off).
TEST(ModsPage, FolderButtonsAndRefresh) {
  const fs::path mods = modsFolder();
  struct Cleanup {
    fs::path folder;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } cleanup{mods};
  std::error_code ec;
  fs::remove_all(mods, ec);
  DesktopFakes desktop;
  ModsUi ui;

  ASSERT_TRUE(ui.click(kOpenModsFolder));
  EXPECT_TRUE(fs::is_directory(mods));
  EXPECT_EQ(readFile(mods / "README.txt"), std::string(modsReadmeText()));
  EXPECT_EQ(desktop.opened(1), std::vector<std::string>{mods.string()});

  writeFile(mods / "New Mod" / "mod.ini", "name = Brand New\n");
  ASSERT_TRUE(ui.click(kRefresh));
  ASSERT_TRUE(ui.waitForModScan());
  ASSERT_EQ(ui.state.modList.size(), 1u) << "README.txt is no mod";
  EXPECT_EQ(ui.state.modList[0].name, "Brand New");
  EXPECT_TRUE(ui.shows("Brand New"));

  ui.state.settings.mods = false;
  writeFile(mods / "Another" / "files" / "X.BIN", "x");
  ASSERT_TRUE(ui.click(kRefresh));
  ASSERT_TRUE(ui.waitForModScan());
  EXPECT_EQ(ui.state.modList.size(), 2u);

  // A README the player changed is theirs to keep.
  writeFile(mods / "README.txt", "my notes");
  ASSERT_TRUE(ui.click(kHowTo));
  EXPECT_EQ(readFile(mods / "README.txt"), "my notes");
  EXPECT_EQ(desktop.opened(2).back(), (mods / "README.txt").string());

  ui.state.settings.mods = true;
  ui.frame();
  ASSERT_TRUE(ui.click(ui.findAll(kIconFolderOpen)[0]));
  EXPECT_EQ(desktop.opened(3).back(), (mods / "Another").string());
}

// mod.ini files the launcher may not or cannot rewrite, and names that are
// no plain text: the page shows them, a click changes only the memory, the
// files stay byte for byte, and the frames go on.
TEST(ModsPage, HostileModIniFilesKeepThePageWorking) {
  TempFolder dir;
  const fs::path mods = dir / "mods";
  std::string huge = "name = Huge\nenabled = true\n";
  huge.append(kModIniMaxBytes, 'h');
  writeFile(mods / "a huge" / "mod.ini", huge);
  fs::create_directories(mods / "b folder" / "mod.ini");
  writeFile(mods / "c binary" / "mod.ini", std::string("name = \xff\xfe\x00%s%n\x01\nauthor = %n%n%n\n", 31));
  ModsUi ui;
  ui.load(mods);
  ASSERT_EQ(ui.state.modList.size(), 3u);
  EXPECT_TRUE(ui.shows("by %n%n%n"));

  for (const ui_hooks::Item& box : ui.findAll("##on")) ASSERT_TRUE(ui.click(box));
  ASSERT_TRUE(ui.click(ui.findAll("+")[0]));
  EXPECT_EQ(readFile(mods / "a huge" / "mod.ini"), huge);
  EXPECT_TRUE(fs::is_directory(mods / "b folder" / "mod.ini"));
  // The boxes show what the files say: the two that could not be written are
  // read as empty (on), the one that could is off.
  EXPECT_TRUE(ui.state.modList[0].enabled);
  EXPECT_TRUE(ui.state.modList[1].enabled);
  EXPECT_FALSE(ui.state.modList[2].enabled);
  ui.frames(3);
  EXPECT_NE(ui.find(kRefresh), nullptr);
}

// A mod.ini that is a named pipe or may not be written: the box does not
// silently turn off, it shows what the file says, and the row says why the
// change was not saved. A link back to the mods folder is no mod at all, so
// no toggle can write the mods folder's own mod.ini.
TEST(ModsPage, AChangeThatCannotBeSavedSaysWhyAndKeepsTheFilesWord) {
  TempFolder dir;
  const fs::path mods = dir / "mods";
  fs::create_directories(mods / "Pipe");
  ASSERT_EQ(::mkfifo((mods / "Pipe" / "mod.ini").c_str(), 0644), 0);
  writeFile(mods / "Plain" / "mod.ini", "priority = 2\n");
  fs::create_directory_symlink(".", mods / "loop");
  fs::create_directory_symlink("..", mods / "up");
  ModsUi ui;
  ui.load(mods);
  ASSERT_EQ(ui.state.modList.size(), 2u) << "the links back are no mods";

  for (const ui_hooks::Item& box : ui.findAll("##on")) ASSERT_TRUE(ui.click(box));
  ui.frame();
  EXPECT_FALSE(fs::exists(mods / "mod.ini"));
  EXPECT_FALSE(fs::exists(dir / "mod.ini"));
  EXPECT_TRUE(fs::is_fifo(mods / "Pipe" / "mod.ini"));
  const std::vector<ui_hooks::Item> boxes = ui.findAll("##on");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[0].checked) << "the pipe says nothing, so the mod is on as before";
  EXPECT_FALSE(boxes[1].checked);
  EXPECT_EQ(ui.state.modList[0].editError,
            "Could not save mods/Pipe/mod.ini (it is not a regular file). Fix the file, then press Refresh.");
  EXPECT_TRUE(ui.shows("Could not save mods/Pipe/mod.ini")) << "in the row, where the box is";
  EXPECT_EQ(ui.state.modList[1].editError, "");
  EXPECT_EQ(readFile(mods / "Plain" / "mod.ini"), "priority = 2\nenabled = false\n");

  // The priority of the pipe's mod goes back to what the file says, too.
  ASSERT_TRUE(ui.click(ui.findAll("+")[0]));
  EXPECT_EQ(ui.state.modList[0].priority, 0);
}

}  // namespace

namespace {

// Frames until `done` or ten seconds; the install and the scan run on workers.
bool framesUntil(ModsUi& ui, const std::function<bool()>& done) {
  return testing_support::waitFor(
      [&] {
        ui.frame();
        return done();
      },
      10);
}

}  // namespace

// An archive dropped on the window while a mod of its name is installed: the
// page asks, Replace keeps the player's switch and priority, and the row of
// the new mod says which other mod wins the file they share. Then Disable all
// and Enable all, and Install mod... opens the browser on archives.
TEST(ModsPage, ADroppedArchiveInstallsAndShowsItsConflicts) {
  const fs::path mods = modsFolder();
  struct Cleanup {
    fs::path folder;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } cleanup{mods};
  std::error_code ec;
  fs::remove_all(mods, ec);
  TempFolder dir;
  writeFile(mods / "Cool" / "mod.ini", "name = Cool\nenabled = on\npriority = 7\n");
  writeFile(mods / "Rival" / "mod.ini", "priority = 9\n");
  writeFile(mods / "Rival" / "files" / "data" / "map.bin", "rival");
  writeFile(dir / "src" / "Cool" / "mod.ini", "name = Cool Two\npriority = 1\n");
  writeFile(dir / "src" / "Cool" / "files" / "DATA" / "MAP.BIN", "cool");
  ASSERT_EQ(testing_support::runProgram({"bash", "-c", "cd \"$0\" && zip -qr ../cool.zip Cool", (dir / "src").string()})
                .exitCode,
            0);
  ModsUi ui;
  ui.load(mods);

  applyDroppedFiles(ui.state, {(dir / "cool.zip").string()});
  ASSERT_TRUE(framesUntil(ui, [&] { return ui.shows("Already installed: Cool."); }));
  ASSERT_TRUE(ui.click("Replace"));
  ASSERT_TRUE(framesUntil(ui, [&] { return ui.shows("Installed the mod Cool.") && ui.shows("Cool Two"); }));
  EXPECT_EQ(readFile(mods / "Cool" / "files" / "DATA" / "MAP.BIN"), "cool");
  const IniMap ini = readModIni(mods / "Cool" / "mod.ini");
  EXPECT_EQ(ini.at("priority"), "7");
  EXPECT_EQ(ini.at("enabled"), "on");
  EXPECT_TRUE(ui.shows("Overridden by Rival (1 file)  -  1 file, 0 textures  -  mods/Cool"));
  EXPECT_TRUE(ui.shows("Overrides Cool Two (1 file)"));

  ASSERT_TRUE(ui.click("Disable all"));
  for (const ModInfo& m : ui.state.modList) EXPECT_FALSE(m.enabled) << m.name;
  EXPECT_EQ(readModIni(mods / "Rival" / "mod.ini").at("enabled"), "false");
  EXPECT_FALSE(ui.shows("Overrides"));
  ASSERT_TRUE(ui.click("Enable all"));
  for (const ModInfo& m : ui.state.modList) EXPECT_TRUE(m.enabled) << m.name;

  // Several archives dropped at once install one after the other.
  writeFile(dir / "src" / "One" / "files" / "a", "1");
  writeFile(dir / "src" / "Two" / "textures" / "b", "2");
  ASSERT_EQ(testing_support::runProgram({"bash", "-c", "cd \"$0\" && zip -qr ../one.zip One && tar -czf ../two.tar.gz Two",
                                         (dir / "src").string()})
                .exitCode,
            0);
  applyDroppedFiles(ui.state, {(dir / "one.zip").string(), (dir / "two.tar.gz").string()});
  ASSERT_TRUE(framesUntil(ui, [&] { return ui.shows("Installed the mod Two.") && ui.shows("mods/Two"); }));
  EXPECT_TRUE(ui.shows("Installed the mod One."));
  EXPECT_TRUE(fs::exists(mods / "One" / "files" / "a"));

  ui.state.couchMode = true;  // our own browser, as in the couch layouts
  ASSERT_TRUE(ui.click(std::string(kIconDownload) + "  Install mod..."));
  ui.frames(2);
  EXPECT_TRUE(ui.shows("Install a mod from an archive"));
  EXPECT_TRUE(ui.shows("Choose a .zip, .7z, .rar or .tar archive holding a mod"));
}

// Remove asks, Keep it leaves the mod, Move to trash puts it in the trash of
// the data folder (XDG_DATA_HOME) and lists the folder again; in Game Mode too.
TEST(ModsPage, RemoveMovesAModToTheTrashAfterAYes) {
  const fs::path mods = modsFolder();
  struct Cleanup {
    fs::path folder;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } cleanup{mods};
  std::error_code ec;
  fs::remove_all(mods, ec);
  TempFolder dir;
  // The trash must be on the mods folder's file system for a plain rename.
  const fs::path data = mods.parent_path() / "test-data-home";
  struct DataCleanup {
    fs::path folder;
    ~DataCleanup() {
      std::error_code e;
      fs::remove_all(folder, e);
    }
  } dataCleanup{data};
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  writeFile(mods / "Alpha" / "mod.ini", "name = Alpha\n");
  writeFile(mods / "Beta" / "mod.ini", "name = Beta\n");
  for (bool gameMode : {false, true}) {
    SCOPED_TRACE(gameMode ? "Game Mode" : "desktop");
    ModsUi ui;
    ui.state.gameMode = gameMode;
    ui.load(mods);
    const size_t before = ui.state.modList.size();
    ASSERT_TRUE(ui.click(ui.findAll(kIconTrashCan)[0]));
    ui.frame();
    EXPECT_TRUE(ui.shows("to the trash?"));
    ASSERT_TRUE(ui.click("Keep it"));
    ui.frame();
    EXPECT_FALSE(ui.shows("to the trash?"));
    ASSERT_TRUE(ui.click(ui.findAll(kIconTrashCan)[0]));
    ui.frame();
    ASSERT_TRUE(ui.click(std::string(kIconTrashCan) + "  Move to trash"));
    ASSERT_TRUE(ui.waitForModScan());
    EXPECT_EQ(ui.state.modList.size(), before - 1);
    EXPECT_TRUE(ui.shows("to the trash; restore it from there"));
  }
  EXPECT_TRUE(fs::exists(data / "Trash/files/Alpha/mod.ini"));
  EXPECT_TRUE(fs::exists(data / "Trash/files/Beta/mod.ini"));
  EXPECT_TRUE(fs::exists(data / "Trash/info/Beta.trashinfo"));
  ::unsetenv("XDG_DATA_HOME");
}
