// The installed folder's records on real folders of links: the installer's
// notices and the junk that may stand in their place, skip_version.txt, the
// versions of current and previous, going back and forth (and undoing it), and
// the stable program path the applications-menu entry and the Steam shortcut name.
#include "build_update/installed_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "process/app_menu.h"
#include "steam/steam_shortcut.h"
#include "support/temp_folder.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

std::string linkTarget(const fs::path& link) {
  std::error_code ec;
  return fs::read_symlink(link, ec).string();
}

// An installed folder as the installer leaves it: versions 1.0 and 1.1, the
// top-level names linked through `current`, current -> 1.1, previous -> 1.0.
void makeInstalledFolder(const fs::path& folder) {
  for (const char* version : {"1.0", "1.1"}) {
    const fs::path dir = folder / ".quillon" / "versions" / version;
    writeFile(dir / "version.txt", std::string(version) + "\n");
    writeFile(dir / "QuillonLauncher", std::string("program ") + version);
  }
  fs::create_directory_symlink("versions/1.1", folder / ".quillon" / "current");
  fs::create_directory_symlink("versions/1.0", folder / ".quillon" / "previous");
  fs::create_symlink(".quillon/current/QuillonLauncher", folder / "QuillonLauncher");
  fs::create_symlink(".quillon/current/version.txt", folder / "version.txt");
}

// ---------------------------------------------------------------------------
// Notices

TEST(InstallNotice, EachKindBecomesItsLine) {
  struct Case {
    const char* name;
    const char* bytes;
    NoticeKind kind;
    const char* text;
    bool isError;
  };
  const Case cases[] = {
      {"installed", "installed\n1.2\n", NoticeKind::kInstalled, "Quillon 1.2 is installed in /games/Q.", false},
      {"updated", "updated\n1.3\n", NoticeKind::kUpdated, "Quillon is updated to 1.3.", false},
      {"rolled back", "rolled-back\n1.4\nit exited with code 127\n", NoticeKind::kRolledBack,
       "Quillon 1.4 could not start on this PC and was rolled back: it exited with code 127", true},
      {"CRLF and blanks", "  updated \r\n 1.3\t\r\n\r\n", NoticeKind::kUpdated, "Quillon is updated to 1.3.", false},
      {"no final line break", "installed\n1.2", NoticeKind::kInstalled, "Quillon 1.2 is installed in /games/Q.",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InstallNotice notice = parseInstallNotice(c.bytes, "/games/Q");
    EXPECT_EQ(notice.kind, c.kind);
    EXPECT_EQ(notice.text, c.text);
    EXPECT_EQ(notice.isError, c.isError);
  }
}

TEST(InstallNotice, MalformedOrUnknownIsIgnored) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"kind only", "installed\n"},
      {"empty version", "updated\n\n"},
      {"unknown kind", "downgraded\n1.0\n"},
      {"kind in capitals", "INSTALLED\n1.0\n"},
      {"rollback without reason", "rolled-back\n1.4\n"},
      {"rollback with empty reason", "rolled-back\n1.4\n  \n"},
      {"binary", std::string("installed\n1.0\0\x01\x02", 16)},
      {"escape sequence", "updated\n1.3\x1b[2J\n"},
      {"carriage return inside a line", "rolled-back\n1.4\nit exited\rwith code 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InstallNotice notice = parseInstallNotice(c.bytes, "/games/Q");
    EXPECT_EQ(notice.kind, NoticeKind::kNone);
    EXPECT_TRUE(notice.text.empty());
  }
}

TEST(InstallNotice, IsSaidOnceAndRemoved) {
  TempFolder dir;
  makeInstalledFolder(dir.path());
  const fs::path file = installedFolderPaths(dir.path()).notice;
  writeFile(file, "updated\n1.1\n");
  EXPECT_EQ(takeInstallNotice(dir.path()).text, "Quillon is updated to 1.1.");
  EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
  EXPECT_EQ(takeInstallNotice(dir.path()).kind, NoticeKind::kNone);
}

// Whatever stands in the notice's place is not read, and goes (a folder stays).
TEST(InstallNotice, JunkInItsPlaceIsIgnoredAndRemoved) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& outside)> make;
    bool stays;
  };
  const Case cases[] = {
      {"binary", [](const fs::path& f, const fs::path&) { writeFile(f, std::string("\x7f" "ELF\0\0\0", 7)); },
       false},
      {"huge", [](const fs::path& f, const fs::path&) {
         writeFile(f, "installed\n1.1\n" + std::string(kNoticeMaxBytes, 'x'));
       }, false},
      {"named pipe", [](const fs::path& f, const fs::path&) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, false},
      {"link to a good notice", [](const fs::path& f, const fs::path& outside) {
         writeFile(outside, "installed\n1.1\n");
         fs::create_symlink(outside, f);
       }, false},
      {"folder", [](const fs::path& f, const fs::path&) { fs::create_directory(f); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    makeInstalledFolder(dir.path());
    const fs::path file = installedFolderPaths(dir.path()).notice;
    c.make(file, dir / "elsewhere.txt");
    EXPECT_EQ(takeInstallNotice(dir.path()).kind, NoticeKind::kNone);  // a pipe must not block here
    EXPECT_EQ(fs::exists(fs::symlink_status(file)), c.stays);
    if (fs::exists(dir / "elsewhere.txt")) {
      EXPECT_EQ(readFile(dir / "elsewhere.txt"), "installed\n1.1\n");
    }
  }
}

// Without .quillon/current the folder is not installed this way: its notice
// is neither read nor removed.
TEST(InstallNotice, FolderNotInstalledReadsNone) {
  TempFolder dir;
  const fs::path file = installedFolderPaths(dir.path()).notice;
  writeFile(file, "installed\n1.0\n");
  EXPECT_FALSE(isInstalledFolder(dir.path()));
  EXPECT_EQ(takeInstallNotice(dir.path()).kind, NoticeKind::kNone);
  EXPECT_TRUE(fs::exists(file));
}

// ---------------------------------------------------------------------------
// skip_version.txt

TEST(SkipVersion, WrittenWholeAndReadTrimmed) {
  TempFolder dir;
  makeInstalledFolder(dir.path());
  EXPECT_EQ(readSkipVersion(dir.path()), "");
  std::string error;
  ASSERT_TRUE(writeSkipVersion(dir.path(), "1.1", error)) << error;
  EXPECT_EQ(readFile(installedFolderPaths(dir.path()).skipVersion), "1.1\n");
  writeFile(installedFolderPaths(dir.path()).skipVersion, "  2.0-rc1 \r\nlater lines\n");
  EXPECT_EQ(readSkipVersion(dir.path()), "2.0-rc1");
  // No temporary file is left beside it.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir / ".quillon")) ++entries;
  EXPECT_EQ(entries, 4);  // versions, current, previous, skip_version.txt
}

// ---------------------------------------------------------------------------
// Going back

TEST(GoBack, SwitchesBackAndForth) {
  TempFolder dir;
  makeInstalledFolder(dir.path());
  const InstalledFolderPaths paths = installedFolderPaths(dir.path());
  InstalledVersions versions = readInstalledVersions(dir.path());
  EXPECT_EQ(versions.current, "1.1");
  EXPECT_EQ(versions.previous, "1.0");

  GoBack done;
  std::string error;
  ASSERT_TRUE(goBackToPreviousVersion(dir.path(), done, error)) << error;
  EXPECT_EQ(done.leftVersion, "1.1");
  EXPECT_EQ(done.toVersion, "1.0");
  EXPECT_EQ(linkTarget(paths.current), "versions/1.0");  // still relative
  EXPECT_EQ(linkTarget(paths.previous), "versions/1.1");
  EXPECT_EQ(readFile(dir / "QuillonLauncher"), "program 1.0");  // the top-level names follow
  EXPECT_EQ(readSkipVersion(dir.path()), "1.1");
  versions = readInstalledVersions(dir.path());
  EXPECT_EQ(versions.current, "1.0");
  EXPECT_EQ(versions.previous, "1.1");

  ASSERT_TRUE(goBackToPreviousVersion(dir.path(), done, error)) << error;
  EXPECT_EQ(linkTarget(paths.current), "versions/1.1");
  EXPECT_EQ(linkTarget(paths.previous), "versions/1.0");
  EXPECT_EQ(readSkipVersion(dir.path()), "1.0");
  // Only the links and the skip file: no temporary link is left.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(paths.records)) ++entries;
  EXPECT_EQ(entries, 4);
}

TEST(GoBack, UndoPutsLinksAndSkipFileBack) {
  for (const bool hadSkipFile : {false, true}) {
    SCOPED_TRACE(hadSkipFile ? "with an earlier skip file" : "without a skip file");
    TempFolder dir;
    makeInstalledFolder(dir.path());
    const InstalledFolderPaths paths = installedFolderPaths(dir.path());
    if (hadSkipFile) writeFile(paths.skipVersion, "0.9\n");
    GoBack done;
    std::string error;
    ASSERT_TRUE(goBackToPreviousVersion(dir.path(), done, error)) << error;
    ASSERT_TRUE(undoGoBack(dir.path(), done, error)) << error;
    EXPECT_EQ(linkTarget(paths.current), "versions/1.1");
    EXPECT_EQ(linkTarget(paths.previous), "versions/1.0");
    EXPECT_EQ(fs::exists(paths.skipVersion), hadSkipFile);
    if (hadSkipFile) {
      EXPECT_EQ(readFile(paths.skipVersion), "0.9\n");
    }
  }
}

// A previous version that cannot be gone back to: nothing is offered, and
// going back fails with the folder untouched.
TEST(GoBack, NoPreviousToGoBackTo) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& records)> change;
    bool installed;
  };
  const Case cases[] = {
      {"missing", [](const fs::path& r) { fs::remove(r / "previous"); }, true},
      {"broken", [](const fs::path& r) {
         fs::remove(r / "previous");
         fs::create_directory_symlink("versions/0.9", r / "previous");
       }, true},
      {"same folder as current", [](const fs::path& r) {
         fs::remove(r / "previous");
         fs::create_directory_symlink("versions/1.1", r / "previous");
       }, true},
      {"same version in another folder", [](const fs::path& r) {
         writeFile(r / "versions" / "1.0" / "version.txt", "1.1\n");
       }, true},
      {"no version file", [](const fs::path& r) { fs::remove(r / "versions" / "1.0" / "version.txt"); }, true},
      {"a plain folder, not a link", [](const fs::path& r) {
         fs::remove(r / "previous");
         writeFile(r / "previous" / "version.txt", "1.0\n");
       }, true},
      {"not installed", [](const fs::path& r) { fs::remove(r / "current"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    makeInstalledFolder(dir.path());
    const InstalledFolderPaths paths = installedFolderPaths(dir.path());
    c.change(paths.records);
    const InstalledVersions versions = readInstalledVersions(dir.path());
    EXPECT_EQ(versions.installed, c.installed);
    EXPECT_FALSE(versions.canGoBack());
    GoBack done;
    std::string error;
    EXPECT_FALSE(goBackToPreviousVersion(dir.path(), done, error));
    EXPECT_FALSE(error.empty());
    if (c.installed) {
      EXPECT_EQ(linkTarget(paths.current), "versions/1.1");
    }
    EXPECT_FALSE(fs::exists(paths.skipVersion));
  }
}

// ---------------------------------------------------------------------------
// The stable program path

TEST(StableProgramPath, NamesTheFolderLinkWhenItLeadsToTheProgram) {
  TempFolder dir;
  makeInstalledFolder(dir.path());
  const fs::path running = dir / ".quillon" / "versions" / "1.1" / "QuillonLauncher";
  const fs::path older = dir / ".quillon" / "versions" / "1.0" / "QuillonLauncher";
  EXPECT_EQ(stableProgramPath(running), dir / "QuillonLauncher");
  // The folder's link leads to another version: only the program itself is sure.
  EXPECT_EQ(stableProgramPath(older), older);
  // A folder that is not installed: the program where it lies.
  TempFolder plain;
  writeFile(plain / "QuillonLauncher", "program");
  EXPECT_EQ(stableProgramPath(plain / "QuillonLauncher"), plain / "QuillonLauncher");
  // Without the folder's link: the program itself.
  fs::remove(dir / "QuillonLauncher");
  EXPECT_EQ(stableProgramPath(running), running);
}

// The applications-menu entry of a launcher running from a version folder
// names the folder's link, and counts as this launcher's after an update
// has moved current on.
TEST(StableProgramPath, AppMenuEntrySurvivesAnUpdate) {
  TempFolder dir;
  makeInstalledFolder(dir.path());
  AppMenuPlaces places;
  places.applications = dir / "data" / "applications";
  places.entry = places.applications / kAppMenuEntryName;
  places.icon = dir / "data" / "icons" / "quillon-launcher.png";
  const fs::path running = dir / ".quillon" / "versions" / "1.1" / "QuillonLauncher";
  std::string error;
  ASSERT_TRUE(addToAppMenu(places, stableProgramPath(running), "png", error)) << error;
  EXPECT_NE(readFile(places.entry).find("Exec=\"" + (dir / "QuillonLauncher").string() + "\""), std::string::npos);
  EXPECT_EQ(appMenuEntryFor(places, stableProgramPath(running)), AppMenuEntry::kThisLauncher);
  // 1.0 is current now (an update, or going back): its program is this launcher too.
  GoBack done;
  ASSERT_TRUE(goBackToPreviousVersion(dir.path(), done, error)) << error;
  const fs::path now = dir / ".quillon" / "versions" / "1.0" / "QuillonLauncher";
  EXPECT_EQ(appMenuEntryFor(places, stableProgramPath(now)), AppMenuEntry::kThisLauncher);
}

// The Steam shortcut likewise: it names the folder's link, and the launcher
// of the next version finds it as its own instead of adding a second one.
TEST(StableProgramPath, SteamShortcutSurvivesAnUpdate) {
  TempFolder dir;
  makeInstalledFolder(dir.path());
  VdfDocument document;
  document.items.push_back(vdfNode("shortcuts"));
  SteamShortcut shortcut;
  shortcut.program = stableProgramPath(dir / ".quillon" / "versions" / "1.1" / "QuillonLauncher");
  shortcut.startFolder = shortcut.program.parent_path();
  uint32_t appId = 0;
  ASSERT_TRUE(addShortcut(document, shortcut, dir / "grid", appId));
  const VdfItem* exe = findVdfItem(document.items[0].children.at(0), "Exe");
  ASSERT_NE(exe, nullptr);
  EXPECT_EQ(exe->value, quotedPath(dir / "QuillonLauncher"));

  GoBack done;
  std::string error;
  ASSERT_TRUE(goBackToPreviousVersion(dir.path(), done, error)) << error;
  shortcut.program = stableProgramPath(dir / ".quillon" / "versions" / "1.0" / "QuillonLauncher");
  uint32_t sameId = 0;
  EXPECT_FALSE(addShortcut(document, shortcut, dir / "grid", sameId)) << "ours is there already";
  EXPECT_EQ(sameId, appId);
  EXPECT_EQ(document.items[0].children.size(), 1u);
}

}  // namespace
