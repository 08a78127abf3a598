// The file browser's model on real folders: what a listing holds and in which
// order, what may be chosen, the way up, what happens with a folder that
// cannot be opened, and the shortcuts to home, the launcher folder, drives and
// disc drives.
#include "page_logic/file_browser_model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "play/game_executable.h"
#include "support/temp_folder.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;
using testing_support::writeFile;

// The game executable's rule, as the Advanced page asks it.
bool gameRule(const fs::path& path, bool isFolder) {
  return !isFolder && isGameExecutableName(path.filename().string());
}

struct Row {
  std::string name;
  bool isFolder;
  bool choosable;
  bool operator==(const Row& o) const {
    return name == o.name && isFolder == o.isFolder && choosable == o.choosable;
  }
};

std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "{" << r.name << (r.isFolder ? ", folder" : ", file") << (r.choosable ? ", choosable}" : "}");
}

std::vector<Row> rows(const std::vector<BrowserEntry>& entries) {
  std::vector<Row> out;
  for (const BrowserEntry& e : entries) out.push_back({e.name, e.isFolder, e.choosable});
  return out;
}

TEST(FileBrowserModel, ListingOrderHiddenEntriesAndWhatMayBeChosen) {
  TempFolder dir;
  writeFile(dir / "disc" / "SLES_246.80", "\x7f" "ELF");
  writeFile(dir / "disc" / "sles_246.80.bak", "copy");
  writeFile(dir / "disc" / "readme.txt", "hello");
  writeFile(dir / "disc" / "Zeta.txt", "z");
  writeFile(dir / "disc" / ".SLES_999.99", "hidden file");
  fs::create_directories(dir / "disc" / ".hidden folder");
  fs::create_directories(dir / "disc" / "extracted");
  fs::create_directories(dir / "disc" / "Audio");
  fs::create_directories(dir / "disc" / "SCUS_123.45");  // a folder named like the executable
  fs::create_symlink(dir / "disc" / "extracted", dir / "disc" / "linked folder");
  fs::create_symlink(dir / "disc" / "SLES_246.80", dir / "disc" / "SLUS_000.01");
  fs::create_symlink(dir / "nowhere", dir / "disc" / "SLES_000.02");  // broken

  std::vector<BrowserEntry> entries;
  std::string error;
  ASSERT_TRUE(listFolder(dir / "disc", gameRule, entries, error)) << error;
  EXPECT_EQ(error, "");
  const std::vector<Row> expected = {
      {"Audio", true, false},
      {"extracted", true, false},
      {"linked folder", true, false},
      {"SCUS_123.45", true, false},
      {"readme.txt", false, false},
      {"SLES_000.02", false, false},  // a broken link is no file to choose
      {"SLES_246.80", false, true},
      {"sles_246.80.bak", false, false},
      {"SLUS_000.01", false, true},   // a link to the executable
      {"Zeta.txt", false, false},
  };
  EXPECT_EQ(rows(entries), expected);
  EXPECT_EQ(entries[6].path, dir / "disc" / "SLES_246.80");
}

TEST(FileBrowserModel, FoldersThatCannotBeListed) {
  TempFolder dir;
  writeFile(dir / "a file", "x");
  struct Case {
    const char* name;
    fs::path folder;
  };
  const Case cases[] = {
      {"missing", dir / "gone"},
      {"a file, not a folder", dir / "a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BrowserEntry> entries{{"stale", "/stale", false, false}};
    std::string error;
    EXPECT_FALSE(listFolder(c.folder, gameRule, entries, error));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(error.empty());
  }
}

// Opening a folder that fails keeps the browser where it was, with a message
// that names the folder and the reason; the next good folder clears it.
TEST(FileBrowserModel, AFailedOpenKeepsThePlaceAndSaysWhy) {
  TempFolder dir;
  writeFile(dir / "games" / "SLES_246.80", "x");
  fs::create_directories(dir / "locked" / "inside");
  FileBrowserModel model(BrowseMode::ChooseFile, gameRule);
  ASSERT_TRUE(model.openFolder(dir / "games"));

  EXPECT_FALSE(model.openFolder(dir / "gone"));
  EXPECT_EQ(model.folder(), dir / "games");
  ASSERT_EQ(model.entries().size(), 1u);
  EXPECT_EQ(model.message(), "Cannot open " + (dir / "gone").string() + ": No such file or directory.");

  if (::geteuid() != 0) {  // root reads any folder
    ::chmod((dir / "locked").c_str(), 0);
    EXPECT_FALSE(model.openFolder(dir / "locked"));
    EXPECT_EQ(model.message(), "Cannot open " + (dir / "locked").string() + ": Permission denied.");
    EXPECT_EQ(model.folder(), dir / "games");
    ::chmod((dir / "locked").c_str(), 0755);
  }

  EXPECT_TRUE(model.openFolder(dir.path()));
  EXPECT_EQ(model.message(), "");
}

// The first folder asked for is missing: the browser opens on the nearest
// folder above that exists, and says what it could not open.
TEST(FileBrowserModel, StartsOnTheNearestFolderThatExists) {
  TempFolder dir;
  fs::create_directories(dir / "a");
  FileBrowserModel model(BrowseMode::ChooseFile, gameRule);
  EXPECT_FALSE(model.openFolder(dir / "a" / "b" / "c"));
  EXPECT_EQ(model.folder(), dir / "a");
  EXPECT_NE(model.message().find("Cannot open " + (dir / "a" / "b" / "c").string()), std::string::npos);
}

TEST(FileBrowserModel, UpRestsOnTheFolderLeftAndStopsAtTheRoot) {
  TempFolder dir;
  for (const char* name : {"alpha", "beta", "gamma"}) fs::create_directories(dir / name);
  FileBrowserModel model(BrowseMode::ChooseFile, gameRule);
  ASSERT_TRUE(model.openFolder(dir / "beta" / ""));  // a trailing slash is the same folder
  EXPECT_EQ(model.folder(), dir / "beta");
  int focus = -2;
  EXPECT_TRUE(model.takeFocus(focus));
  EXPECT_EQ(focus, -1) << "an empty folder";
  EXPECT_FALSE(model.takeFocus(focus)) << "once per change";

  ASSERT_TRUE(model.goUp());
  EXPECT_EQ(model.folder(), dir.path());
  ASSERT_TRUE(model.takeFocus(focus));
  EXPECT_EQ(focus, 1) << "on beta, the folder just left";

  ASSERT_TRUE(model.openFolder(dir / "alpha"));
  ASSERT_TRUE(model.openFolder(dir.path()));
  ASSERT_TRUE(model.takeFocus(focus));
  EXPECT_EQ(focus, 0) << "opened, not gone up: the first entry";

  // A folder of files only: the cursor skips those that cannot be chosen.
  writeFile(dir / "gamma" / "a readme.txt", "x");
  writeFile(dir / "gamma" / "SLES_246.80", "x");
  ASSERT_TRUE(model.openFolder(dir / "gamma"));
  ASSERT_TRUE(model.takeFocus(focus));
  EXPECT_EQ(focus, 1);
  writeFile(dir / "delta" / "notes.txt", "x");
  ASSERT_TRUE(model.openFolder(dir / "delta"));
  ASSERT_TRUE(model.takeFocus(focus));
  EXPECT_EQ(focus, -1) << "nothing to rest on";
  // Folders beside a file that may be chosen: the cursor goes to the file.
  fs::create_directories(dir / "gamma" / "lib");
  ASSERT_TRUE(model.openFolder(dir / "gamma"));
  ASSERT_TRUE(model.takeFocus(focus));
  ASSERT_EQ(focus, 2);
  EXPECT_EQ(model.entries()[2].name, "SLES_246.80");

  FileBrowserModel atRoot(BrowseMode::ChooseFile, gameRule);
  ASSERT_TRUE(atRoot.openFolder("/"));
  EXPECT_FALSE(atRoot.hasParent());
  EXPECT_FALSE(atRoot.goUp());
  EXPECT_EQ(atRoot.folder(), fs::path("/"));
}

TEST(FileBrowserModel, ChoosingAFolder) {
  TempFolder dir;
  writeFile(dir / "disc" / "SYSTEM.CNF", "BOOT2 = cdrom0:\\SLES_246.80;1");
  fs::create_directories(dir / "empty");
  FileBrowserModel model(BrowseMode::ChooseFolder, [](const fs::path& path, bool isFolder) {
    return isFolder && fs::exists(path / "SYSTEM.CNF");
  });
  ASSERT_TRUE(model.openFolder(dir / "empty"));
  EXPECT_FALSE(model.folderChoosable());
  ASSERT_TRUE(model.openFolder(dir / "disc"));
  EXPECT_TRUE(model.folderChoosable());
  ASSERT_EQ(model.entries().size(), 1u);
  EXPECT_FALSE(model.entries()[0].choosable) << "the rule takes folders only";

  FileBrowserModel files(BrowseMode::ChooseFile, [](const fs::path&, bool) { return true; });
  ASSERT_TRUE(files.openFolder(dir / "disc"));
  EXPECT_FALSE(files.folderChoosable()) << "a file is wanted";
}

TEST(FileBrowserShortcuts, HomeLauncherFolderAndDrives) {
  TempFolder dir;
  const fs::path runMedia = dir / "run" / "media";
  const fs::path media = dir / "media";
  fs::create_directories(runMedia / "deck" / "SD card");
  fs::create_directories(runMedia / "deck" / "Backup");
  fs::create_directories(runMedia / "mmcblk0p1");   // a drive mounted straight under the root
  fs::create_directories(runMedia / ".hidden");
  fs::create_directories(runMedia / "other" / "Theirs");  // another user's folder is a drive of its own
  fs::create_directories(media / "cdrom");
  fs::create_directories(dir / "home" / "deck");
  writeFile(media / "not a folder", "x");

  const std::vector<BrowserShortcut> shortcuts =
      browserShortcuts(dir / "home" / "deck", dir / "home" / "deck" / "Quillon",
                       {runMedia, media, dir / "no such root"}, "deck");
  std::vector<std::pair<BrowserShortcut::Kind, std::string>> got;
  for (const BrowserShortcut& s : shortcuts) got.emplace_back(s.kind, s.path.string());
  using K = BrowserShortcut::Kind;
  const std::vector<std::pair<K, std::string>> expected = {
      {K::Home, (dir / "home" / "deck").string()},
      {K::LauncherFolder, (dir / "home" / "deck" / "Quillon").string()},
      {K::Drive, (runMedia / "deck" / "Backup").string()},
      {K::Drive, (runMedia / "deck" / "SD card").string()},
      {K::Drive, (runMedia / "mmcblk0p1").string()},
      {K::Drive, (runMedia / "other").string()},
      {K::Drive, (media / "cdrom").string()},
  };
  EXPECT_EQ(got, expected);
  EXPECT_EQ(shortcuts[3].label, "SD card");
  EXPECT_EQ(shortcuts[0].label, "Home");
  EXPECT_EQ(shortcuts[1].label, "Launcher folder");

  // The launcher folder in the home folder itself is offered once.
  const auto same = browserShortcuts(dir / "home" / "deck" / "", dir / "home" / "deck", {}, "deck");
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0].kind, K::Home);
}

// Disc drives become shortcuts that are chosen, not opened, and only with a
// disc in and where the pick lets drives be chosen; the others keep opening
// their folder either way.
TEST(FileBrowserShortcuts, DiscDrivesAreChosenOnlyWithADiscWhereDrivesMayBe) {
  const std::vector<DiscDrive> drives = {
      {"/dev/sr0", "sr0", true, "HEARTHMOOR"},
      {"/dev/sr1", "sr1", true, ""},
      {"/dev/sr2", "sr2", false, ""},
  };
  const std::vector<BrowserShortcut> shortcuts = discDriveShortcuts(drives);
  ASSERT_EQ(shortcuts.size(), drives.size());
  struct Case {
    std::string label;
    bool choosable;
    ShortcutUse whereDrivesMayBeChosen;
  };
  const Case expected[] = {
      {"Disc drive sr0: HEARTHMOOR", true, ShortcutUse::Choose},
      {"Disc drive sr1: disc in", true, ShortcutUse::Choose},
      {"Disc drive sr2: no disc", false, ShortcutUse::None},
  };
  for (size_t i = 0; i < shortcuts.size(); ++i) {
    SCOPED_TRACE(drives[i].name);
    EXPECT_EQ(shortcuts[i].kind, BrowserShortcut::Kind::DiscDrive);
    EXPECT_EQ(shortcuts[i].path, drives[i].device);
    EXPECT_EQ(shortcuts[i].label, expected[i].label);
    EXPECT_EQ(shortcuts[i].choosable, expected[i].choosable);
    EXPECT_EQ(shortcutUse(shortcuts[i], true), expected[i].whereDrivesMayBeChosen);
    EXPECT_EQ(shortcutUse(shortcuts[i], false), ShortcutUse::None);
  }
  for (BrowserShortcut::Kind kind :
       {BrowserShortcut::Kind::Home, BrowserShortcut::Kind::LauncherFolder, BrowserShortcut::Kind::Drive}) {
    const BrowserShortcut folder{kind, "a folder", "/media/cdrom", false};
    EXPECT_EQ(shortcutUse(folder, true), ShortcutUse::Open);
    EXPECT_EQ(shortcutUse(folder, false), ShortcutUse::Open);
  }
}

}  // namespace
