// The applications-menu entry on real folders, with XDG_DATA_HOME and HOME
// pointed into a temporary folder: the entry passes the real
// desktop-file-validate, the real `gio launch` starts the launcher folder's
// program from it (folders with blanks, quotes, "$" and backslashes), adding
// again replaces, removing takes only our two files, and a folder we may not
// write gives a message and leaves the old files whole.
#include "process/app_menu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process/desktop.h"
#include "process_test_support.h"
#include "support/programs.h"
#include "support/temp_folder.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using process_testing::ScopedEnv;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::runUnprivileged;
using testing_support::TempFolder;
using testing_support::writeFile;

// The tests compare places.icon with these bytes after each add. The refused add in the failure
// test passes different bytes, so the icon keeps these bytes only if nothing was overwritten.
const std::string kIcon = std::string("\x89PNG\r\n\x1a\n", 8) + "icon bytes";

// A stand-in launcher program: a script that notes how it was started.
fs::path makeLauncher(const fs::path& folder) {
  const fs::path program = folder / "QuillonLauncher";
  // The script writes $0 and then its working folder to the file named in QLN_STARTED_NOTE. A test
  // can read back which path started it and from where.
  writeFile(program, "#!/bin/sh\nprintf '%s\\n%s\\n' \"$0\" \"$(pwd)\" > \"$QLN_STARTED_NOTE\"\n");
  ::chmod(program.c_str(), 0755);
  return program;
}

// Collects only regular files, relative to folder and at any depth. The folders the add creates
// are not counted, so a count of 2 means exactly the entry and the icon.
// recursive_directory_iterator throws if folder does not exist.
std::vector<std::string> filesUnder(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
  }
  return names;
}

// The members depend on declaration order. dir is built first, then XDG_DATA_HOME is pointed at
// dir/data, then places is filled from it. On destruction the variable is restored before the
// folder goes.
struct Places {
  TempFolder dir;
  ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
  AppMenuPlaces places;
  Places() {
    std::string error;
    // A failure is recorded, but construction goes on with whatever places holds.
    EXPECT_TRUE(appMenuPlaces(256, places, error)) << error;
  }
};

// ---------------------------------------------------------------------------
// Where the files go

TEST(AppMenu, PlacesFollowXdgDataHomeThenHome) {
  // An empty entry means appMenuPlaces must fail.
  struct Case {
    const char* name;
    std::optional<std::string> xdg, home;
    const char* entry;  // empty: no place
  };
  // Only an absolute XDG_DATA_HOME counts. An empty or relative one falls back to
  // HOME/.local/share. With no HOME, or a relative one, there is no place at all.
  const Case cases[] = {
      {"XDG_DATA_HOME wins", "/x/data", "/home/p", "/x/data/applications/quillon-launcher.desktop"},
      {"unset: HOME", std::nullopt, "/home/p", "/home/p/.local/share/applications/quillon-launcher.desktop"},
      {"empty: HOME", "", "/home/p", "/home/p/.local/share/applications/quillon-launcher.desktop"},
      {"relative is ignored", "data", "/home/p", "/home/p/.local/share/applications/quillon-launcher.desktop"},
      {"neither", std::nullopt, std::nullopt, ""},
      {"relative HOME", std::nullopt, "home", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both ScopedEnv objects end with the loop pass, so each case starts from the outer
    // environment.
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    AppMenuPlaces places;
    std::string error;
    // The size 48 here, unlike the 256 in Places, shows up in the icon path as 48x48.
    const bool found = appMenuPlaces(48, places, error);
    EXPECT_EQ(found, c.entry[0] != '\0');
    if (!found) {
      // Every failing case must name HOME in its message, since HOME is the last fallback.
      EXPECT_NE(error.find("HOME"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(places.entry, c.entry);
    // The icon sits beside the applications folder. For
    // /x/data/applications/quillon-launcher.desktop, two parent_path calls give /x/data, and the
    // icon is /x/data/icons/hicolor/48x48/apps/quillon-launcher.png.
    EXPECT_EQ(places.icon, fs::path(c.entry).parent_path().parent_path() / "icons/hicolor/48x48/apps/quillon-launcher.png");
  }
}

// ---------------------------------------------------------------------------
// The entry as the desktop reads it

TEST(AppMenu, EntryValidatesAndStartsTheLauncherFromAnyFolder) {
  // The tools are looked up once. The file checks run for every folder either way, and the skips
  // come only after the loop, so the checks that did run still count.
  const bool validator = commandExists("desktop-file-validate");
  const bool gio = commandExists("gio");
  const char* const folders[] = {
      "plain",
      "with blanks  and  more",
      "it's a \"quoted\" one",
      "costs $HOME and $(id) `id`",
      "back\\slash\\\\double",
      "mixed 'a' \"b\" $c \\d ; & | < > * ? # ( ) ~",
      "Spiele für Jörg",
  };
  for (const char* name : folders) {
    SCOPED_TRACE(name);
    // Each folder name gets a fresh Places, and so its own data folder and XDG_DATA_HOME.
    Places p;
    const fs::path folder = p.dir / "games" / name;
    fs::create_directories(folder);
    const fs::path program = makeLauncher(folder);

    std::string error;
    ASSERT_TRUE(addToAppMenu(p.places, program, kIcon, error)) << error;
    EXPECT_EQ(readFile(p.places.icon), kIcon);
    EXPECT_EQ(appMenuEntryFor(p.places, program), AppMenuEntry::kThisLauncher);

    const std::string text = readFile(p.places.entry);
    // A line break on both sides makes each key match as a whole line. For example,
    // "\nName=Quillon\n" is not satisfied by a "GenericName=Quillon" line.
    for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Quillon\n", "\nIcon=quillon-launcher\n",
                             "\nTerminal=false\n", "\nCategories=Game;\n"}) {
      EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    }

    if (validator) {
      testing_support::RunOptions merged;
      merged.mergeStreams = true;
      // The streams are merged so that any hint or warning lands in out. The entry must pass with
      // exit 0 and print nothing at all.
      const auto run = runProgram({"desktop-file-validate", p.places.entry.string()}, merged);
      EXPECT_EQ(run.exitCode, 0) << run.out << "\n" << text;
      EXPECT_EQ(run.out, "") << text;
    }
    if (gio) {
      // The desktop's own reading of Exec and Path: the program runs in its folder.
      const fs::path note = p.dir / "started.txt";
      testing_support::RunOptions options;
      options.env = {"QLN_STARTED_NOTE=" + note.string(), "DISPLAY"};
      options.mergeStreams = true;
      const auto run = runProgram({"gio", "launch", p.places.entry.string()}, options);
      EXPECT_EQ(run.exitCode, 0) << run.out;
      // gio launch can return before the script has written. This polls up to 500 times 10 ms,
      // about 5 s, until the note has content.
      for (int i = 0; i < 500 && readFile(note).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // The first line ($0) must be the full program path, so the quoting in Exec held. The second
      // line must be the launcher folder, so the program ran in its own folder.
      EXPECT_EQ(readFile(note), program.string() + "\n" + folder.string() + "\n") << text;
    }
  }
  if (!validator) GTEST_SKIP() << "desktop-file-validate is not installed (package desktop-file-utils)";
  if (!gio) GTEST_SKIP() << "gio is not installed (package libglib2.0-bin): Exec was not run";
}

TEST(AppMenu, ExecProgramIsReadAsTheDesktopReadsIt) {
  struct Case {
    const char* name;
    const char* exec;
    const char* program;  // null: no program
  };
  const Case cases[] = {
      {"bare", "/usr/bin/quillon", "/usr/bin/quillon"},
      {"bare with field code", "/opt/q/QuillonLauncher %U", "/opt/q/QuillonLauncher"},
      {"quoted with blank", "\"/a b/QuillonLauncher\" --x", "/a b/QuillonLauncher"},
      {"escaped dollar", "\"/a\\\\$b/Q\"", "/a$b/Q"},
      {"four backslashes", "\"/a\\\\\\\\b/Q\"", "/a\\b/Q"},
      {"doubled percent", "\"/100%% q/Q\"", "/100% q/Q"},
      {"an escaped blank still parts arguments", "/a\\sb", "/a"},
      {"empty", "", nullptr},
      {"blanks only", "   ", nullptr},
      {"unterminated quote", "\"/a b/Q", nullptr},
      {"empty quotes", "\"\" x", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The preset value proves that a failed parse leaves program untouched.
    std::string program = "unchanged";
    EXPECT_EQ(desktopExecProgram(c.exec, program), c.program != nullptr);
    EXPECT_EQ(program, c.program ? c.program : "unchanged");
  }
}

// ---------------------------------------------------------------------------
// Adding again, another copy, removing

TEST(AppMenu, AddingAgainKeepsOneEntryAndTakesOverAnotherCopys) {
  Places p;
  const fs::path first = makeLauncher(p.dir / "old copy");
  const fs::path second = makeLauncher(p.dir / "new copy");
  // Before any add there is no entry, so the result is kAbsent.
  EXPECT_EQ(appMenuEntryFor(p.places, second), AppMenuEntry::kAbsent);
  std::string error;
  ASSERT_TRUE(addToAppMenu(p.places, first, kIcon, error)) << error;
  // The second add with the same program must replace the entry in place, not add files.
  ASSERT_TRUE(addToAppMenu(p.places, first, kIcon, error)) << error;
  EXPECT_EQ(filesUnder(p.dir / "data").size(), 2u) << "one entry and one icon";

  std::string other;
  // other receives the program path that the existing entry starts.
  EXPECT_EQ(appMenuEntryFor(p.places, second, &other), AppMenuEntry::kOtherLauncher);
  EXPECT_EQ(other, first.string());
  ASSERT_TRUE(addToAppMenu(p.places, second, kIcon, error)) << error;
  EXPECT_EQ(appMenuEntryFor(p.places, second), AppMenuEntry::kThisLauncher);
  // After the second copy is added, the first copy's view of the same entry turns to
  // kOtherLauncher.
  EXPECT_EQ(appMenuEntryFor(p.places, first), AppMenuEntry::kOtherLauncher);
  EXPECT_EQ(filesUnder(p.dir / "data").size(), 2u);

  // An entry of that name that we cannot read as ours is another's, to replace.
  ASSERT_TRUE(writeFile(p.places.entry, "[Desktop Entry]\nName=Broken\n"));
  EXPECT_EQ(appMenuEntryFor(p.places, second, &other), AppMenuEntry::kOtherLauncher);
  // The entry has no Exec, so there is no program to report and other is cleared.
  EXPECT_EQ(other, "");
}

TEST(AppMenu, RemoveTakesOnlyOurFiles) {
  Places p;
  const fs::path program = makeLauncher(p.dir / "launcher");
  // The neighbour shares the entry's name as a prefix, so removing by prefix would take it too.
  const fs::path neighbour = p.places.applications / "quillon-launcher-notes.desktop";
  const fs::path otherIcon = p.places.icon.parent_path() / "another-game.png";
  ASSERT_TRUE(writeFile(neighbour, "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n"));
  ASSERT_TRUE(writeFile(otherIcon, "other icon"));
  std::string error;
  ASSERT_TRUE(addToAppMenu(p.places, program, kIcon, error)) << error;
  ASSERT_TRUE(removeFromAppMenu(p.places, error)) << error;
  EXPECT_FALSE(fs::exists(p.places.entry));
  EXPECT_FALSE(fs::exists(p.places.icon));
  EXPECT_EQ(readFile(neighbour), "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n");
  EXPECT_EQ(readFile(otherIcon), "other icon");
  EXPECT_EQ(appMenuEntryFor(p.places, program), AppMenuEntry::kAbsent);
  // A second remove with both files already gone must still succeed.
  EXPECT_TRUE(removeFromAppMenu(p.places, error)) << "nothing left to remove is no error: " << error;
}

// ---------------------------------------------------------------------------
// Failures: a message, and the files as they were

TEST(AppMenu, AFolderWeMayNotWriteGivesAMessageAndLosesNothing) {
  Places p;
  ::chmod(p.dir.path().c_str(), 0755);  // "nobody" must reach the files to read them
  const fs::path first = makeLauncher(p.dir / "first");
  const fs::path second = makeLauncher(p.dir / "second");
  std::string error;
  ASSERT_TRUE(addToAppMenu(p.places, first, kIcon, error)) << error;
  const std::string entry = readFile(p.places.entry);
  // Read-only folders block creating and deleting files in them, and read-only files block
  // rewriting them in place.
  for (const fs::path& path : {p.places.applications, p.places.icon.parent_path()}) ::chmod(path.c_str(), 0555);
  for (const fs::path& path : {p.places.entry, p.places.icon}) ::chmod(path.c_str(), 0444);

  // Run as "nobody" when we are root, for whom no permission counts.
  const int result = runUnprivileged([&] {
    std::string message;
    // Different icon bytes make a half-done write visible in the icon check after the run.
    if (addToAppMenu(p.places, second, "new icon", message)) return 1;
    if (message.find("Could not write") == std::string::npos) return 2;
    if (removeFromAppMenu(p.places, message)) return 3;
    if (message.find("Could not remove " + p.places.entry.string()) == std::string::npos) return 4;
    AppMenuPlaces below;
    // The data folder lies under the read-only applications folder. appMenuPlaces still succeeds,
    // since it only builds paths, but the add must fail while creating the folders.
    const ScopedEnv data("XDG_DATA_HOME", (p.places.applications / "sub").string());
    if (!appMenuPlaces(256, below, message) || addToAppMenu(below, second, kIcon, message)) return 5;
    if (message.find("Could not create") == std::string::npos) return 6;
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readFile(p.places.entry), entry);
  EXPECT_EQ(readFile(p.places.icon), kIcon);
  // The count would be 3 if an aborted write had left a temporary file anywhere under data.
  EXPECT_EQ(filesUnder(p.dir / "data").size(), 2u) << "no temporary file left behind";
}

// A percent sign is refused too: "%%" is the standard form, but GLib's menus
// look for the program under the undoubled name and drop the entry.
TEST(AppMenu, APathNoEntryCanHoldIsRefused) {
  // Each name becomes one folder in the program path. reason is a word the error message must
  // contain.
  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {
      {"line\nbreak", "UTF-8"},
      {"bad \xff byte", "UTF-8"},
      {"cut \xc3", "UTF-8"},
      {"100% done", "% sign"},
  };
  Places p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    // The folder is never created, so the refusal must come from the path text alone.
    EXPECT_FALSE(addToAppMenu(p.places, p.dir / c.name / "QuillonLauncher", kIcon, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // Not even the data folder may appear, so the check runs before any folder is made.
    EXPECT_FALSE(fs::exists(p.dir / "data")) << "nothing written";
  }
}

}  // namespace
