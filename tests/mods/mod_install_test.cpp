// Installing mods from archives made here by the real tools (zip, 7z, tar):
// every form a mod's root takes, hostile archives, a failing write, a cancel,
// and Replace / Keep both against a mod already installed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "mods/mod_archive.h"
#include "mods/mod_ini.h"
#include "mods/mod_install.h"
#include "support/programs.h"
#include "support/temp_folder.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::TempFolder;
using testing_support::writeFile;

// Runs a shell line in `folder`; the tools are the ones players use.
void shell(const fs::path& folder, const std::string& line) {
  // bash -c takes the folder as $0, so the quoted cd copes with spaces in the path without
  // splicing it into the command text. mergeStreams folds the tool's error output into `out`, so a
  // failure shows its message.
  const auto run = runProgram({"bash", "-c", "cd \"$0\" && " + line, folder.string()}, {.mergeStreams = true});
  ASSERT_EQ(run.exitCode, 0) << line << "\n" << run.out;
}

// The names inside the mods folder, hidden ones too (a left-over staging
// folder must show).
std::vector<std::string> listing(const fs::path& folder) {
  // Sorted so a listing can be compared directly with an expected vector. directory_iterator skips
  // only "." and "..", so names starting with a dot stay in.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Drives one install to its end. It starts the installer, then calls the lambda through waitFor
// with a limit of 60 until pollModInstall returns true. Whenever the installer stops at
// AskExisting, it is given `answer` (Cancel by default) before the next poll. The result is the
// outcome the installer holds at the end.
ModInstallOutcome installNow(const fs::path& archive, const fs::path& mods, const ArchiveLimits& limits = {},
                             ExistingModChoice answer = ExistingModChoice::Cancel) {
  ModInstaller installer;
  EXPECT_TRUE(startModInstall(installer, archive, mods, limits));
  EXPECT_TRUE(testing_support::waitFor(
      [&] {
        if (modInstallView(installer).phase == ModInstallPhase::AskExisting) answerExistingMods(installer, answer);
        return pollModInstall(installer);
      },
      60));
  return installer.outcome;
}

// ---------------------------------------------------------------------------
// Where the mod is in the archive, in every kind of archive

struct RootCase {
  const char* name;
  std::vector<const char*> tree;  // files made under src/
  std::vector<const char*> expect;  // paths in mods/ afterwards
  // The folder name the outcome must report as selectFolder.
  const char* selected;
};

// mod.ini deep inside marks the mod root and drops everything beside it, such as notes.txt. A
// single top folder is the mod, and a loose readme is dropped. files/ or textures/ at the top make
// the archive itself the mod, named after its stem "pack". Several mod.ini folders each install,
// with A selected, while B/files/mod.ini stays a plain file inside B.
const RootCase kRootCases[] = {
    {"mod.ini deep inside", {"Pack/Cool Mod/mod.ini", "Pack/Cool Mod/files/a.bin", "Pack/notes.txt"},
     {"Cool Mod/mod.ini", "Cool Mod/files/a.bin"}, "Cool Mod"},
    {"one folder at the top, a readme beside", {"Better HUD/textures/hud.png", "readme.txt"},
     {"Better HUD/textures/hud.png"}, "Better HUD"},
    {"files/ at the top, named after the archive", {"files/DATA/x.bin", "textures/t.png"},
     {"pack/files/DATA/x.bin", "pack/textures/t.png"}, "pack"},
    {"several mods", {"A/mod.ini", "A/files/a", "B/mod.ini", "B/files/mod.ini"},
     {"A/mod.ini", "B/mod.ini", "B/files/mod.ini"}, "A"},
};

// The command runs inside src/, so the paths stored in the archive start at ".". It writes the
// archive to the parent folder so the archive is not packed into itself.
struct Packer {
  const char* name;
  const char* file;
  const char* command;  // run in src/, writes ../<file>
};

// Zip, 7z and tar with gzip, xz, zstd and bzip2, each made by its own command-line tool.
const Packer kPackers[] = {
    {"zip", "pack.zip", "zip -qr ../pack.zip ."},
    {"7z", "pack.7z", "7z a -bd -bso0 ../pack.7z ."},
    {"tar.gz", "pack.tar.gz", "tar -czf ../pack.tar.gz ."},
    {"tar.xz", "pack.tar.xz", "tar -cJf ../pack.tar.xz ."},
    {"tar.zst", "pack.tar.zst", "tar --zstd -cf ../pack.tar.zst ."},
    {"tar.bz2", "pack.tar.bz2", "tar -cjf ../pack.tar.bz2 ."},
};

// Crosses every root layout with every packer, giving 4 × 6 = 24 installs, each in a fresh temp
// folder.
TEST(ModInstall, FindsTheModInEveryFormOfArchive) {
  for (const Packer& packer : kPackers) {
    for (const RootCase& c : kRootCases) {
      SCOPED_TRACE(std::string(packer.name) + ": " + c.name);
      TempFolder temp;
      // The content is "x " plus the file's path, so every file is non-empty and differs from the
      // others.
      for (const char* f : c.tree) ASSERT_TRUE(writeFile(temp / "src" / f, std::string("x ") + f));
      shell(temp / "src", packer.command);
      const ModInstallOutcome outcome = installNow(temp / packer.file, temp / "mods");
      EXPECT_TRUE(outcome.ok) << outcome.message;
      EXPECT_EQ(outcome.selectFolder, c.selected);
      for (const char* p : c.expect) EXPECT_TRUE(fs::is_regular_file(temp / "mods" / p)) << p;
      EXPECT_FALSE(fs::exists(temp / "mods/readme.txt"));
      EXPECT_FALSE(fs::exists(temp / "mods/Pack"));
      // A name starting with '.' would be a staging folder that was left behind, such as the
      // ".installing-1-2" used in a later test.
      for (const std::string& n : listing(temp / "mods")) EXPECT_NE(n[0], '.') << n;  // no staging left
    }
  }
}

// Each case builds its input with a shell line. The install must fail, its message must contain
// the given phrase, and the mods folder must exist and be empty.
TEST(ModInstall, RefusesWhatIsNoModSayingWhatOneLooksLike) {
  struct Case {
    const char* name;
    const char* make;  // in a fresh folder
    const char* file;
    const char* says;
  };
  const Case cases[] = {
      {"loose files", "echo a > a.txt && echo b > b.txt && zip -q loose.zip a.txt b.txt", "loose.zip",
       "A mod archive holds"},
      {"not an archive", "echo 'just text' > notes.zip", "notes.zip", "not an archive"},
      {"empty archive", "tar -cf empty.tar -T /dev/null", "empty.tar", "A mod archive holds"},
      // Found by fuzzing: a zip whose reader fails without giving a reason.
      {"a damaged zip without a reason",
       "echo UEsDBBQACAAIAAAAIQAAAAAAAAAAAAAAAAAJAAAALi4vdXAudHh0qwAAUEsHCIMW3IwvZXZpbKsAAFBLBwiDFtyMAwAAAKSBFIwDAAAAAQA"
       "AAAkAAAAAAAAAAAAAAKSBAAAAAC7RQIBOQziobHNzA0MGBVNaOwwESotLEouATqHUHHTPDRHgC4z/3HwUvcy8TJrZQTD+jQ1R41UITk1N3HkE"
       "AAAAAuEAKg== | base64 -d > damaged.zip",
       "damaged.zip", "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    shell(temp.path(), c.make);
    const ModInstallOutcome outcome = installNow(temp / c.file, temp / "mods");
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.message.find(c.says), std::string::npos) << outcome.message;
    // directory_iterator throws on a folder it cannot open, so this line also needs the mods
    // folder to exist after a refused install.
    EXPECT_TRUE(listing(temp / "mods").empty());
  }
}

// ---------------------------------------------------------------------------
// Hostile archives: the good part of the mod goes in, nothing lands outside,
// and the outcome says what was left out.

TEST(ModInstall, KeepsHostileEntriesOutOfTheMods) {
  struct Case {
    const char* name;
    // The temp folder already holds a good mod file, so each archive carries a usable mod along
    // with the bad entry.
    const char* make;  // in the temp folder, which holds MyMod/files/good.bin; writes evil.tar
    const char* note;
  };
  // tar -P keeps leading "/" and ".." in entry names, and --transform renames entries as they are
  // stored. tar -rf appends a later entry whose path runs through a link entry stored earlier in
  // the same archive.
  const Case cases[] = {
      {"zip-slip names", "echo x > escaped.txt && tar -P -cf evil.tar --transform='s,^escaped,../../escaped,' "
                         "escaped.txt MyMod && rm escaped.txt",
       "outside the mod folder"},
      {"absolute name", "echo x > abs.txt && tar -P -cf evil.tar \"$PWD/abs.txt\" MyMod && rm abs.txt",
       "outside the mod folder"},
      {"a link to /etc, then a file through it",
       "ln -s /etc MyMod/etc && tar -cf evil.tar MyMod && rm MyMod/etc && mkdir -p o/MyMod/etc && "
       "echo pwned > o/MyMod/etc/quillon-evil && tar -rf evil.tar -C o MyMod/etc/quillon-evil",
       "links that lead outside"},
      {"a link inside, then a file through it",
       "ln -s files MyMod/d && tar -cf evil.tar MyMod && rm MyMod/d && mkdir -p o/MyMod/d && "
       "echo through > o/MyMod/d/x && tar -rf evil.tar -C o MyMod/d/x",
       "through a link"},
      {"a link climbing out", "ln -s ../../.. MyMod/files/up && tar -cf evil.tar MyMod", "links that lead outside"},
      {"a hard link to /etc/hostname",
       "echo y > MyMod/files/h && ln MyMod/files/h MyMod/files/i && "
       "tar -P -cf evil.tar --transform='s,^MyMod/files/[hi]$,/etc/hostname,RSh' MyMod",
       "hard links"},
      {"a FIFO", "mkfifo MyMod/files/pipe && tar -cf evil.tar MyMod", "pipes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    ASSERT_TRUE(writeFile(temp / "MyMod/files/good.bin", "good"));
    shell(temp.path(), c.make);
    // Installing into mods/inner leaves room to see entries that climb out: one level up lands in
    // mods/ and two levels up in the temp folder, and both places are checked below.
    const ModInstallOutcome outcome = installNow(temp / "evil.tar", temp / "mods/inner");
    // The install still counts as done because the good part goes in. Each refused entry must
    // instead be named in outcome.notes.
    EXPECT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(readFile(temp / "mods/inner/MyMod/files/good.bin"), "good");
    std::string notes;
    for (const std::string& n : outcome.notes) notes += n + "\n";
    EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
    EXPECT_FALSE(fs::exists(temp / "mods/escaped.txt"));
    EXPECT_FALSE(fs::exists(temp / "escaped.txt"));
    EXPECT_FALSE(fs::exists(temp / "abs.txt"));
    EXPECT_FALSE(fs::exists("/etc/quillon-evil"));
    // Walks everything installed. No FIFO may be there, and every symlink that was kept must
    // resolve inside the installed mod.
    for (const auto& e : fs::recursive_directory_iterator(temp / "mods")) {
      EXPECT_FALSE(e.is_fifo()) << e.path();
      if (e.is_symlink()) {
        // weakly_canonical resolves links in the part of the path that exists, so a chain of links
        // is followed to where it finally points.
        const std::string target = fs::weakly_canonical(e.path()).string();
        EXPECT_TRUE(target.starts_with((temp / "mods/inner/MyMod").string())) << e.path() << " -> " << target;
      }
    }
  }
}

// tar -S stores the 10 GB sparse file compactly, so the archive is tiny next to what it would
// unpack to. The 200,000 entries all name the same empty file, so only their count is large.
TEST(ModInstall, StopsBombsWithTheirReason) {
  struct Case {
    const char* name;
    const char* make;
    const char* file;
    const char* says;
  };
  const Case cases[] = {
      {"a 10 GB sparse file", "mkdir -p Big/files && truncate -s 10G Big/files/zero.bin && tar -S -czf bomb.tar.gz Big",
       "bomb.tar.gz", "times its own size"},
      {"200,000 empty entries", "mkdir -p Many/files && : > Many/files/e && yes Many/files/e | head -n 200000 > list && "
                                "tar -cf many.tar -T list",
       "many.tar", "entries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    shell(temp.path(), c.make);
    const ModInstallOutcome outcome = installNow(temp / c.file, temp / "mods");
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.message.find(c.says), std::string::npos) << outcome.message;
    EXPECT_TRUE(listing(temp / "mods").empty());
  }
  // The total's own limit, met by a plain file when set low.
  TempFolder temp;
  // 300,000 random bytes barely compress, so the size ratio stays low and only maxTotalBytes of
  // 100,000 can stop the install. The message is checked only for "GiB".
  shell(temp.path(), "mkdir -p M/files && head -c 300000 /dev/urandom > M/files/r && zip -qr m.zip M");
  const ModInstallOutcome outcome = installNow(temp / "m.zip", temp / "mods", {.maxTotalBytes = 100000});
  EXPECT_NE(outcome.message.find("GiB"), std::string::npos) << outcome.message;
}

TEST(ModInstall, KeepsANameThatIsNotUtf8) {
  TempFolder temp;
  // Byte 0xE9 on its own is not valid UTF-8. The installed file must carry exactly the same bytes
  // in its name.
  const std::string odd = "caf\xe9.bin";
  ASSERT_TRUE(writeFile(temp / "Odd/files" / odd, "latin-1"));
  shell(temp.path(), "tar -cf odd.tar Odd");
  const ModInstallOutcome outcome = installNow(temp / "odd.tar", temp / "mods");
  EXPECT_TRUE(outcome.ok) << outcome.message;
  EXPECT_EQ(readFile(temp / "mods/Odd/files" / odd), "latin-1");
}

// A write that fails half way (a file size limit stands in for a full disk:
// the same failed write reaches the unpack) leaves nothing in the mods folder.
TEST(ModInstall, AFailedWriteLeavesNothingHalfThere) {
  TempFolder temp;
  // The 3,000,000-byte file is three times the 1,000,000-byte size limit set below, so writing it
  // must fail partway.
  shell(temp.path(), "mkdir -p M/files && head -c 3000000 /dev/urandom > M/files/r && tar -cf m.tar M");
  // The limit is set inside the lambda passed to resultWithinFiveSeconds. A result of 0 means the
  // right failure and an empty mods folder. 1 means the install succeeded or gave another message,
  // and 2 means something was left in mods.
  const int code = testing_support::resultWithinFiveSeconds([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000000, 1000000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ArchiveProgress progress;
    // The mods folder is made first, so listing has a folder to read even when the install leaves
    // nothing.
    fs::create_directories(temp / "mods");
    const ModInstallOutcome outcome = installNow(temp / "m.tar", temp / "mods");
    if (outcome.ok || outcome.message.find("Could not write") == std::string::npos) return 1;
    return listing(temp / "mods").empty() ? 0 : 2;
  });
  EXPECT_EQ(code, 0);
}

// ---------------------------------------------------------------------------
// A mod of the same name: Replace, Keep both, Cancel

TEST(ModInstall, AnInstalledModOfTheSameNameIsReplacedKeptOrLeft) {
  struct Case {
    const char* name;
    ExistingModChoice answer;
    const char* newIni;         // where the new mod.ini ends up
    // An empty string in newIni or oldKept means that check is skipped for the case.
    const char* oldKept;        // a file of the old mod still there, or ""
  };
  const Case cases[] = {
      {"replace", ExistingModChoice::Replace, "Cool/mod.ini", ""},
      {"keep both", ExistingModChoice::KeepBoth, "Cool (2)/mod.ini", "Cool/files/old.bin"},
      {"cancel", ExistingModChoice::Cancel, "", "Cool/files/old.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    // The old mod.ini has enabled off and priority 7, so the Replace case can show these player
    // settings survive the new mod.ini.
    ASSERT_TRUE(writeFile(temp / "mods/Cool/mod.ini", "name = Old\nenabled = off\npriority = 7\n"));
    ASSERT_TRUE(writeFile(temp / "mods/Cool/files/old.bin", "old"));
    ASSERT_TRUE(writeFile(temp / "src/Cool/mod.ini", "name = New\npriority = 1\n"));
    ASSERT_TRUE(writeFile(temp / "src/Cool/files/new.bin", "new"));
    // The archive holds a folder named Cool, which clashes with the installed mod, so the
    // installer stops and asks.
    shell(temp / "src", "7z a -bd -bso0 ../cool.7z Cool");
    const ModInstallOutcome outcome = installNow(temp / "cool.7z", temp / "mods", {}, c.answer);
    // Only Cancel counts as a failed install. Replace and Keep both must succeed.
    EXPECT_EQ(outcome.ok, c.answer != ExistingModChoice::Cancel) << outcome.message;
    if (*c.oldKept) EXPECT_EQ(readFile(temp / "mods" / c.oldKept), "old");
    if (c.answer == ExistingModChoice::Replace) {
      EXPECT_FALSE(fs::exists(temp / "mods/Cool/files/old.bin"));
      const IniMap ini = readModIni(temp / "mods/Cool/mod.ini");
      EXPECT_EQ(ini.at("name"), "New");
      EXPECT_EQ(ini.at("enabled"), "off");   // the player's choices carry over
      EXPECT_EQ(ini.at("priority"), "7");
    }
    if (*c.newIni) EXPECT_EQ(readModIni(temp / "mods" / c.newIni).at("name"), "New");
    for (const std::string& n : listing(temp / "mods")) EXPECT_NE(n[0], '.') << n;
  }
}

// Two parts. First, unpackArchive is called with cancel already set and must report cancelled and
// not ok. Second, an install waiting at the question about an existing mod is cancelled and must
// change nothing.
TEST(ModInstall, CancelLeavesNothingAndAnUnpackStopsAtOnce) {
  TempFolder temp;
  shell(temp.path(), "mkdir -p M/files && head -c 200000 /dev/urandom > M/files/r && zip -qr m.zip M");
  fs::create_directories(temp / "dest");
  ArchiveProgress progress;
  // cancel is set before the unpack starts, so unpackArchive must notice it before or while
  // writing the first entry.
  progress.cancel = true;
  const UnpackResult r = unpackArchive(temp / "m.zip", temp / "dest", {}, progress);
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(r.ok);

  // Cancelled while the player is asked about the mod already there.
  fs::create_directories(temp / "mods/M");
  ModInstaller installer;
  ASSERT_TRUE(startModInstall(installer, temp / "m.zip", temp / "mods"));
  ASSERT_TRUE(testing_support::waitFor(
      [&] { return modInstallView(installer).phase == ModInstallPhase::AskExisting; }, 30));
  // `existing` lists the names that clash, here the empty folder M made just above.
  EXPECT_EQ(modInstallView(installer).existing, std::vector<std::string>{"M"});
  cancelModInstall(installer);
  ASSERT_TRUE(testing_support::waitFor([&] { return pollModInstall(installer); }, 30));
  EXPECT_FALSE(installer.outcome.ok);
  // The installed M must be untouched: still the only name in mods and still empty.
  EXPECT_EQ(listing(temp / "mods"), std::vector<std::string>{"M"});
  EXPECT_TRUE(fs::is_empty(temp / "mods/M"));
}

TEST(ModInstall, LeftoversOfAKilledInstallAreClearedAtTheNext) {
  TempFolder temp;
  // A folder named like ".installing-1-2" inside mods is treated as a staging folder left by an
  // install that was killed. The next install must remove it.
  ASSERT_TRUE(writeFile(temp / "mods/.installing-1-2/half/files/x", "half"));
  ASSERT_TRUE(writeFile(temp / "src/New/files/a", "a"));
  shell(temp / "src", "zip -qr ../n.zip New");
  EXPECT_TRUE(installNow(temp / "n.zip", temp / "mods").ok);
  EXPECT_EQ(listing(temp / "mods"), std::vector<std::string>{"New"});
}

// The cases show several rules. An extension matches whatever its case (x.ZIP). The stem loses a
// two-part extension such as .tar.gz but keeps other dots (a.b.7z gives a.b). A name that is only
// an extension, or has an unknown suffix, is not an archive, and its stem is the whole name.
TEST(ModInstall, KnowsArchiveNames) {
  struct Case {
    const char* file;
    bool archive;
    const char* stem;
  };
  const Case cases[] = {
      {"Better HUD.tar.gz", true, "Better HUD"}, {"x.ZIP", true, "x"},       {"a.b.7z", true, "a.b"},
      {"m.tar.zst", true, "m"},                  {"m.tbz2", true, "m"},       {"SLES_246.80", false, "SLES_246.80"},
      {"notes.txt", false, "notes.txt"},         {".zip", false, ".zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(looksLikeModArchive(c.file), c.archive);
    EXPECT_EQ(archiveStem(c.file), c.stem);
  }
}

}  // namespace
}  // namespace launcher
