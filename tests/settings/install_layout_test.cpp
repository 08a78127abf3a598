// The install layout: the launcher folder as the running program sees it (a
// probe program copied into temporary folders), the game folder rule, the
// built / needs-rebuild tests on real files with set times, and the ELF test.
#include "settings/install_layout.h"

#include "support/programs.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

using namespace launcher;

namespace {

using testing_support::runProgram;
using testing_support::TempFolder;
using testing_support::valueOf;
using testing_support::writeFile;

// The probe, copied into the folder, as the launcher program would lie there.
fs::path placeProbe(const fs::path& folder, const char* name = "QuillonLauncher") {
  // Copies the built probe program over any earlier copy, under the launcher's name unless another
  // is given, so the layout functions inside it take this folder as their own location.
  fs::create_directories(folder);
  const fs::path program = folder / name;
  fs::copy_file(QLN_LAYOUT_PROBE, program, fs::copy_options::overwrite_existing);
  return program;
}

void setModificationTime(const fs::path& file, time_t seconds, long nanoseconds) {
  // Sets access and modification time to the same second and nanosecond; AT_SYMLINK_NOFOLLOW
  // changes a link itself, not its target.
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
}

// ---------------------------------------------------------------------------
// The launcher folder

TEST(LauncherFolder, IsTheFolderOfTheRealProgram) {
  TempFolder dir;
  // The folder name has a space, so a path split at spaces would give a wrong answer.
  const fs::path program = placeProbe(dir / "install dir");
  fs::create_directories(dir / "elsewhere" / "bin");
  fs::create_symlink(program, dir / "elsewhere" / "absolute-link");
  // The target is read from the link's own folder, elsewhere/bin, so ../../ climbs back to dir and
  // reaches the same program as the absolute link.
  fs::create_symlink("../../install dir/QuillonLauncher", dir / "elsewhere" / "bin" / "rel-link");
  // Two hops: this link leads to rel-link, which leads to the program.
  fs::create_symlink(dir / "elsewhere" / "bin" / "rel-link", dir / "link-to-link");

  struct Case {
    const char* name;
    fs::path started;
  };
  const Case cases[] = {
      {"started directly", program},
      {"through an absolute link elsewhere", dir / "elsewhere" / "absolute-link"},
      {"through a relative link elsewhere", dir / "elsewhere" / "bin" / "rel-link"},
      {"through a chain of links", dir / "link-to-link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = runProgram(c.started);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // Every way of starting must give the folder of the real program, never the folder that holds
    // a link.
    EXPECT_EQ(valueOf(run.out, "launcher_folder"), (dir / "install dir").string());
    EXPECT_EQ(valueOf(run.out, "settings_file"), (dir / "install dir" / "launcher.ini").string());
    EXPECT_EQ(valueOf(run.out, "rebuilt_game"), (dir / "install dir" / "ps2EntryRunner").string());
    EXPECT_EQ(valueOf(run.out, "mods_folder"), (dir / "install dir" / "mods").string());
  }
}

// A program in an installed folder's version folder has the installed folder as
// its launcher folder; anything else has its own folder.
TEST(LauncherFolder, OfProgramPaths) {
  struct Case {
    const char* name;
    const char* program;
    const char* folder;
  };
  // Only a program directly inside .quillon/versions/<version>/ maps to the folder above .quillon.
  // A missing name, a further folder below the version or names in another case keep the program's
  // own folder.
  const Case cases[] = {
      {"a plain folder", "/home/p/Quillon/QuillonLauncher", "/home/p/Quillon"},
      {"a version folder", "/home/p/Quillon/.quillon/versions/1.0.0/QuillonLauncher", "/home/p/Quillon"},
      {"a version folder with a suffix", "/g/Q/.quillon/versions/1.0.0-2/QuillonLauncher", "/g/Q"},
      {"installed at the root", "/.quillon/versions/1.0.0/QuillonLauncher", "/"},
      {"versions without .quillon", "/home/p/versions/1.0.0/QuillonLauncher", "/home/p/versions/1.0.0"},
      {".quillon without versions", "/home/p/.quillon/old/1.0.0/QuillonLauncher", "/home/p/.quillon/old/1.0.0"},
      {"a program in versions itself", "/home/p/.quillon/versions/QuillonLauncher", "/home/p/.quillon/versions"},
      {"deeper below a version", "/h/.quillon/versions/1.0.0/bin/QuillonLauncher", "/h/.quillon/versions/1.0.0/bin"},
      {"names differing in case", "/h/.Quillon/Versions/1.0.0/QuillonLauncher", "/h/.Quillon/Versions/1.0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(launcherFolderOfProgram(c.program), fs::path(c.folder));
  }
}

// Started through the folder's top link, a program in a version folder reads and
// writes beside that link's folder, not in the version folder.
TEST(LauncherFolder, InstalledFolderThroughItsLink) {
  TempFolder dir;
  const fs::path folder = dir / "Quillon";
  placeProbe(folder / ".quillon" / "versions" / "1.0.0");
  // current points at the version folder, relative to .quillon, and the top link runs through
  // current. The probe therefore resolves into the version folder, and the version rule gives back
  // folder.
  fs::create_directory_symlink("versions/1.0.0", folder / ".quillon" / "current");
  fs::create_symlink(".quillon/current/QuillonLauncher", folder / "QuillonLauncher");

  const auto run = runProgram(folder / "QuillonLauncher");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(valueOf(run.out, "launcher_folder"), folder.string());
  EXPECT_EQ(valueOf(run.out, "settings_file"), (folder / "launcher.ini").string());
}

// loadSettings and saveSettings use launcher.ini beside the program, not the
// working directory and not the folder of a link.
TEST(LauncherFolder, SettingsBesideTheProgram) {
  TempFolder dir;
  const fs::path program = placeProbe(dir / "launcher");
  ASSERT_TRUE(writeFile(dir / "launcher" / "launcher.ini", "volume = 20\n"));
  fs::create_symlink(program, dir / "link");

  // Started through a link in dir, the probe still reads volume 20 from the ini in the launcher
  // folder.
  auto run = runProgram(dir / "link");
  EXPECT_EQ(valueOf(run.out, "volume"), "20");

  // The probe loads, sets volume 70 and saves, then prints what a fresh load reads.
  run = runProgram(dir / "link", {"save-volume", "70"});
  EXPECT_EQ(valueOf(run.out, "volume"), "70");
  // The leading newline makes the match a whole line, not the tail of another key's line.
  EXPECT_NE(testing_support::readFile(dir / "launcher" / "launcher.ini").find("\nvolume = 70\n"),
            std::string::npos);
  // Nothing is written beside the link.
  EXPECT_FALSE(fs::exists(dir / "launcher.ini"));
}

// ---------------------------------------------------------------------------
// Built, and in need of a rebuild

TEST(GameBuild, FilesBesideTheProgram) {
  enum Entry { kNone, kFile, kFolder };
  // needs_rebuild is 1 only when both files exist and the script is strictly newer, with seconds
  // compared first and nanoseconds only on a tie. 1,700,000,000 s and 501 ns against 500 ns is
  // newer; 1,600,000,000 s and 999,999,999 ns is older. built follows only from something named
  // ps2EntryRunner existing.
  struct Case {
    const char* name;
    Entry script;
    Entry game;
    time_t scriptSeconds;
    long scriptNanoseconds;
    bool built;
    bool scriptPresent;
    bool needsRebuild;
  };
  // The rebuilt game's time is always 1'700'000'000 s and 500 ns.
  const Case cases[] = {
      {"nothing there", kNone, kNone, 0, 0, false, false, false},
      {"script only: no time to compare", kFile, kNone, 1'800'000'000, 0, false, true, false},
      {"game only", kNone, kFile, 0, 0, true, false, false},
      {"script a second newer", kFile, kFile, 1'700'000'001, 500, true, true, true},
      {"script one nanosecond newer", kFile, kFile, 1'700'000'000, 501, true, true, true},
      {"same time", kFile, kFile, 1'700'000'000, 500, true, true, false},
      {"script one nanosecond older", kFile, kFile, 1'700'000'000, 499, true, true, false},
      {"script older by seconds, more nanoseconds", kFile, kFile, 1'600'000'000, 999'999'999,
       true, true, false},
      {"game is a folder: still built", kFile, kFolder, 1'700'000'001, 0, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, so no file from an earlier case is seen.
    TempFolder dir;
    const fs::path program = placeProbe(dir.path());
    if (c.game == kFile) {
      // The literal is split because a hex escape takes every hex digit after it: "\x7FELF" would
      // read \x7FE as one escape.
      ASSERT_TRUE(writeFile(dir / "ps2EntryRunner", "\x7F" "ELF"));
    }
    if (c.game == kFolder) fs::create_directory(dir / "ps2EntryRunner");
    // The times are set after the entries are made, since writing would move the modification
    // time.
    if (c.game != kNone) setModificationTime(dir / "ps2EntryRunner", 1'700'000'000, 500);
    if (c.script == kFile) {
      ASSERT_TRUE(writeFile(dir / "build_game.sh", "#!/bin/sh\n"));
      setModificationTime(dir / "build_game.sh", c.scriptSeconds, c.scriptNanoseconds);
    }
    const auto run = runProgram(program);
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(valueOf(run.out, "game_built"), c.built ? "1" : "0");
    EXPECT_EQ(valueOf(run.out, "build_script_present"), c.scriptPresent ? "1" : "0");
    EXPECT_EQ(valueOf(run.out, "needs_rebuild"), c.needsRebuild ? "1" : "0");
  }
}

// ---------------------------------------------------------------------------
// Paths from the game executable

TEST(GameFolder, Rules) {
  struct Case {
    const char* executable;
    const char* gameFolder;
    const char* memoryCard;
  };
  // The game folder is the executable's folder, or its parent when that folder is named extracted
  // in any case; extracted_disc does not count, nor does an extracted further up. At the root,
  // /extracted gives /. mc0 always lies beside the executable, and the log lies in the game
  // folder.
  const Case cases[] = {
      {"/games/ps2/SLES_246.80", "/games/ps2", "/games/ps2/mc0"},
      {"/games/ps2/extracted/SLES_246.80", "/games/ps2", "/games/ps2/extracted/mc0"},
      {"/games/ps2/Extracted/SLES_246.80", "/games/ps2", "/games/ps2/Extracted/mc0"},
      {"/games/ps2/EXTRACTED/SLES_246.80", "/games/ps2", "/games/ps2/EXTRACTED/mc0"},
      {"/games/ps2/extracted_disc/SLES_246.80", "/games/ps2/extracted_disc",
       "/games/ps2/extracted_disc/mc0"},
      {"/games/extracted/disc/SLES_246.80", "/games/extracted/disc",
       "/games/extracted/disc/mc0"},
      {"/SLES_246.80", "/", "/mc0"},
      {"/extracted/SLES_246.80", "/", "/extracted/mc0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    EXPECT_EQ(gameFolderOf(c.executable), fs::path(c.gameFolder));
    EXPECT_EQ(gameLogOf(c.executable), fs::path(c.gameFolder) / "run_log.txt");
    EXPECT_EQ(memoryCardFolderOf(c.executable), fs::path(c.memoryCard));
  }
}

// ---------------------------------------------------------------------------
// ELF signature

TEST(IsElfFile, Files) {
  TempFolder dir;
  // A disc image: 16 sectors of 2048 zero bytes, a volume descriptor at byte 32,768, then zeros up
  // to 20 sectors (40,960 bytes), so no signature sits at the start.
  std::string iso(16 * 2048, '\0');
  iso += "\x01" "CD001\x01";
  iso.resize(20 * 2048, '\0');

  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    bool expected;
  };
  // The signature is exactly the first four bytes, 0x7F and then upper-case ELF. A shorter file,
  // other case or the letters further in do not count.
  const Case cases[] = {
      {"signature alone", "four", "\x7F" "ELF", true},
      {"signature and more", "game", std::string("\x7F" "ELF\x01\x01\x01", 7) + std::string(64, '\0'),
       true},
      {"empty file", "empty", "", false},
      {"three bytes", "three", "\x7F" "EL", false},
      {"lower-case letters", "lower", "\x7F" "elf", false},
      {"text file", "text", "ELF\x7F but not at the start", false},
      {"ISO disc image", "disc.iso", iso, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeFile(dir / c.file, c.bytes));
    EXPECT_EQ(isElfFile(dir / c.file), c.expected);
  }
}

TEST(IsElfFile, ThingsThatAreNotFiles) {
  TempFolder dir;
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  // A missing path, a folder, a pipe and an empty path must each answer false rather than fail.
  EXPECT_FALSE(isElfFile(dir / "missing"));
  EXPECT_FALSE(isElfFile(dir / "folder"));
  EXPECT_FALSE(isElfFile(dir / "pipe"));  // and does not wait for a writer
  EXPECT_FALSE(isElfFile(""));
  EXPECT_TRUE(isElfFile(QLN_LAYOUT_PROBE));  // a real program
}

}  // namespace
