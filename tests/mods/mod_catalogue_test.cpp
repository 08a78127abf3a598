// The mod catalogue on real folder trees built by each test: which entries
// are mods, what mod.ini gives, the file counts and their cap, the order.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <string>
#include <vector>

#include "mods/mod_catalogue.h"
#include "mods/mod_ini.h"
#include "support/programs.h"
#include "support/temp_folder.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::runUnprivileged;
using testing_support::TempFolder;
using testing_support::writeFile;

// Gathers the folder names in list order, so a test can compare the scan's order and its
// membership in one vector comparison.
std::vector<std::string> folderNames(const std::vector<ModInfo>& mods) {
  std::vector<std::string> names;
  for (const ModInfo& mod : mods) names.push_back(mod.folderName);
  return names;
}

// n regular files in the folder, made as hard links to a few empty files: one
// call each, the cheapest way to many files (a file takes at most 65000 links
// on ext4, so every 50000 names get a file of their own).
void makeEmptyFiles(const fs::path& folder, int n) {
  // The folder is made first so that open and link have somewhere to put names. With n of 0 only
  // the empty folder is left.
  fs::create_directories(folder);
  std::string source;
  for (int i = 0; i < n; ++i) {
    const std::string name = (folder / ("f" + std::to_string(i))).string();
    // The first name of each block of 50000 becomes a real empty file. For example, n = 120000
    // makes f0, f50000 and f100000 real, and f1 to f49999 are links to f0.
    if (i % 50000 == 0) {
      // O_CLOEXEC keeps the descriptor out of any program started by exec. Nothing is written, so
      // every file stays empty.
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      // A fatal assertion here returns from makeEmptyFiles only, not from the calling test.
      ASSERT_GE(fd, 0) << name;
      ::close(fd);
      // Each link made until the next block points at this name.
      source = name;
    } else {
      // link adds one more name to the same inode, so each name counts as a regular file without
      // any data being copied.
      ASSERT_EQ(::link(source.c_str(), name.c_str()), 0) << name;
    }
  }
}

// The scan must give exactly one mod. On a wrong count the failure is recorded, and an empty list
// gives a default ModInfo, so the caller's checks fail instead of reading past the end.
ModInfo onlyMod(const fs::path& mods) {
  const std::vector<ModInfo> list = scanModsIn(mods);
  EXPECT_EQ(list.size(), 1u);
  return list.empty() ? ModInfo{} : list.front();
}

// ---------------------------------------------------------------------------
// Which entries are mods

TEST(ScanMods, OnlyVisibleFoldersAndLinksToFoldersAreMods) {
  TempFolder dir;
  const fs::path mods = dir / "mods";
  fs::create_directories(mods / "Alpha");
  // By the expected list, a folder whose name begins with '_' is no mod even when it holds a
  // mod.ini, and neither is one beginning with '.'.
  fs::create_directories(mods / "_disabled");
  fs::create_directories(mods / ".git");
  fs::create_directories(dir / "elsewhere" / "Linked target");
  ASSERT_TRUE(writeFile(mods / "notes.txt", "a plain file is not a mod"));
  ASSERT_TRUE(writeFile(mods / "_disabled" / "mod.ini", "name = Hidden\n"));
  // A link to a folder outside the mods folder counts as a mod. With no mod.ini, its display name
  // is the link's name.
  fs::create_directory_symlink(dir / "elsewhere" / "Linked target", mods / "Linked");
  // A link to a plain file, a dangling link and a FIFO are all left out of the list.
  fs::create_symlink(mods / "notes.txt", mods / "LinkToFile");
  fs::create_symlink(dir / "nowhere", mods / "Dangling");
  ASSERT_EQ(::mkfifo((mods / "Pipe").c_str(), 0644), 0);

  const std::vector<ModInfo> list = scanModsIn(mods);
  EXPECT_EQ(folderNames(list), (std::vector<std::string>{"Alpha", "Linked"}));
  ASSERT_EQ(list.size(), 2u);
  // The mod's path is the link's place in the mods folder, not the folder it points to.
  EXPECT_EQ(list[1].path, mods / "Linked");
  EXPECT_EQ(list[1].name, "Linked");
}

// A link that leads back to the mods folder or above it is no mod: toggling
// it would write the mods folder's own mod.ini (or one further up). A link
// to a folder beside the mods folder, or to a mod inside it, still is one.
TEST(ScanMods, LinksBackToTheModsFolderOrAboveAreNoMods) {
  TempFolder dir;
  const fs::path mods = dir / "mods";
  fs::create_directories(mods / "Alpha");
  fs::create_directories(dir / "beside");
  // Relative targets are resolved from the folder that holds the link, which is the mods folder.
  // So "." and "../mods" both lead back to it.
  struct Link {
    const char* name;
    fs::path target;
    bool isMod;
  };
  const Link links[] = {
      {"loop", ".", false},
      {"loop slash", "./", false},
      {"absolute loop", mods, false},
      {"parent", "..", false},
      {"grandparent", "../..", false},
      {"root", "/", false},
      {"via the parent", "../mods", false},
      {"beside", "../beside", true},
      {"to Alpha", "Alpha", true},
  };
  for (const Link& l : links) fs::create_directory_symlink(l.target, mods / l.name);

  std::vector<std::string> expected{"Alpha"};
  for (const Link& l : links) {
    if (l.isMod) expected.push_back(l.name);
  }
  // The expected names are sorted with modNameLess itself, and each name stands for a display name
  // because none of these folders has a mod.ini.
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return modNameLess(ModInfo{.name = a}, ModInfo{.name = b});
  });
  EXPECT_EQ(folderNames(scanModsIn(mods)), expected);

  // Reached through a link itself, the mods folder lists the same.
  fs::create_directory_symlink(mods, dir / "mods link");
  // The scan is run through a link to the mods folder itself; the loop and parent links must still
  // be recognised.
  EXPECT_EQ(folderNames(scanModsIn(dir / "mods link")), expected);
}

TEST(ScanMods, MissingOrUnreadableFolderGivesAnEmptyCatalogue) {
  TempFolder dir;
  // A missing folder and a path that is a plain file both give an empty list, not an error.
  EXPECT_TRUE(scanModsIn(dir / "no such folder").empty());
  ASSERT_TRUE(writeFile(dir / "a file", "x"));
  EXPECT_TRUE(scanModsIn(dir / "a file").empty());

  // The temporary folder is opened to others so the unprivileged child can reach "closed" inside
  // it.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  fs::create_directories(dir / "closed" / "Some mod");
  // Mode 0300 lets the folder be entered and written but not listed, so the scan cannot see "Some
  // mod".
  ASSERT_EQ(::chmod((dir / "closed").c_str(), 0300), 0);  // no listing
  // The scan runs through runUnprivileged so that the mode bits hold, even if the test itself runs
  // with rights that ignore them.
  const int count = runUnprivileged([&] { return static_cast<int>(scanModsIn(dir / "closed").size()); });
  EXPECT_EQ(count, 0);
  ::chmod((dir / "closed").c_str(), 0755);
}

// ---------------------------------------------------------------------------
// What mod.ini gives

TEST(ScanMods, ModIniValues) {
  // Each row pairs a mod.ini text with the values the scan must give for the folder "Folder".
  struct Case {
    const char* name;
    const char* ini;  // null: no mod.ini at all
    std::string displayName;
    bool enabled;
    int32_t priority;
    std::string version, author, description;
  };
  // From these rows: a priority is read from its leading digits with a sign ("5abc" gives 5), is
  // held to the int32 range, and the last line for a key wins. An enabled value that is not
  // recognised leaves the mod on.
  const Case cases[] = {
      {"no mod.ini", nullptr, "Folder", true, 0, "", "", ""},
      {"empty mod.ini", "", "Folder", true, 0, "", "", ""},
      {"all keys", "name = Lanterns\nversion = 1.2\nauthor = Ada\ndescription = Warm light.\nenabled = true\n"
                   "priority = 10\n",
       "Lanterns", true, 10, "1.2", "Ada", "Warm light."},
      {"empty name keeps the folder name", "name =\n", "Folder", true, 0, "", "", ""},
      {"enabled No", "enabled = No\n", "Folder", false, 0, "", "", ""},
      {"enabled empty stays on", "enabled =\n", "Folder", true, 0, "", "", ""},
      {"key case is ignored", "Enabled = off\nNAME = Loud\n", "Loud", false, 0, "", "", ""},
      {"enabled 0", "enabled = 0\n", "Folder", false, 0, "", "", ""},
      {"enabled yes-ish", "enabled = maybe\n", "Folder", true, 0, "", "", ""},
      {"priority with letters", "priority = 5abc\n", "Folder", true, 5, "", "", ""},
      {"negative priority", "priority = -3\n", "Folder", true, -3, "", "", ""},
      {"priority with plus", "priority = +7\n", "Folder", true, 7, "", "", ""},
      {"priority without digits", "priority = high\n", "Folder", true, 0, "", "", ""},
      {"priority too large", "priority = 99999999999999999999\n", "Folder", true, INT32_MAX, "", "", ""},
      {"priority too small", "priority = -99999999999999999999\n", "Folder", true, INT32_MIN, "", "", ""},
      {"last occurrence wins", "priority = 1\npriority = 2\nname = A\nname = B\n", "B", true, 2, "", "", ""},
      {"comments and junk lines", "; name = Commented\n# enabled = false\njunk line\n[section]\n", "Folder", true,
       0, "", "", ""},
      {"carriage returns", "name = Windows\r\nenabled = false\r\n", "Windows", false, 0, "", "", ""},
      {"value keeps its case and inner blanks", "author =   Ada  Lovelace \n", "Folder", true, 0, "",
       "Ada  Lovelace", ""},
  };
  // Each row gets its own temporary folder, so no mod.ini carries over from an earlier row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    fs::create_directories(dir / "mods" / "Folder");
    // A null ini means no file at all, while "" writes an empty file. Both must give the same
    // defaults.
    if (c.ini) {
      ASSERT_TRUE(writeFile(dir / "mods" / "Folder" / "mod.ini", c.ini));
    }
    const ModInfo mod = onlyMod(dir / "mods");
    EXPECT_EQ(mod.folderName, "Folder");
    EXPECT_EQ(mod.name, c.displayName);
    EXPECT_EQ(mod.enabled, c.enabled);
    EXPECT_EQ(mod.priority, c.priority);
    EXPECT_EQ(mod.version, c.version);
    EXPECT_EQ(mod.author, c.author);
    EXPECT_EQ(mod.description, c.description);
  }
}

// mod.ini that is no ordinary small text file: each gives the defaults, or
// what can be read, and none stops the scan.
TEST(ScanMods, OddModIniFiles) {
  TempFolder dir;
  // The folder is opened to others so the unprivileged child can enter the mods folder.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const fs::path mods = dir / "mods";

  fs::create_directories(mods / "binary");
  using namespace std::string_literals;
  // The std::string literals keep their NUL bytes. The expected name "Bin\0ary", 7 bytes long,
  // shows the NUL stays in the value, while the line with a key in bytes above 0x7F changes
  // nothing.
  const std::string binary = "name = Bin\0ary\n"s + "\xff\xfe\x00\x01 = \x80\n"s + "enabled = false\n";
  ASSERT_TRUE(writeFile(mods / "binary" / "mod.ini", binary));

  fs::create_directories(mods / "huge");
  std::string huge = "enabled = false\n";
  // Adding kModIniMaxBytes bytes after the first line puts the file over the limit. So the
  // expected result is enabled, even though the file's first line says false.
  huge.append(kModIniMaxBytes, 'x');
  ASSERT_TRUE(writeFile(mods / "huge" / "mod.ini", huge));

  // Here mod.ini is a folder, and in the next mod it is a FIFO. Both must give defaults, and the
  // scan must still return.
  fs::create_directories(mods / "folder ini" / "mod.ini");
  fs::create_directories(mods / "pipe ini");
  ASSERT_EQ(::mkfifo((mods / "pipe ini" / "mod.ini").c_str(), 0644), 0);

  fs::create_directories(mods / "unreadable");
  ASSERT_TRUE(writeFile(mods / "unreadable" / "mod.ini", "enabled = false\nname = Secret\n"));
  // Mode 0200 grants no read permission, so the child cannot open the file and the mod keeps its
  // folder name and stays enabled.
  ASSERT_EQ(::chmod((mods / "unreadable" / "mod.ini").c_str(), 0200), 0);

  struct Expect {
    std::string folder, name;
    bool enabled;
  };
  // The rows follow the scan's order by lower-cased display name, and "Bin\0ary" sorts first.
  const std::vector<Expect> expected = {
      {"binary", std::string("Bin\0ary", 7), false},
      {"folder ini", "folder ini", true},
      {"huge", "huge", true},  // over the limit: not read at all
      {"pipe ini", "pipe ini", true},
      {"unreadable", "unreadable", true},
  };
  // As nobody, so the unreadable file really is unreadable; the child reports
  // the index of the first entry that differs, or 100 when all match.
  const int result = runUnprivileged([&] {
    const std::vector<ModInfo> list = scanModsIn(mods);
    // 99 is outside every index, and 100 means all entries matched, so the parent can tell the
    // three outcomes apart.
    if (list.size() != expected.size()) return 99;
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].folderName != expected[i].folder || list[i].name != expected[i].name ||
          list[i].enabled != expected[i].enabled) {
        // i is below 5 here, so it never collides with 99 or 100.
        return static_cast<int>(i);
      }
    }
    return 100;
  });
  EXPECT_EQ(result, 100) << "99: wrong number of mods; otherwise the index of the wrong entry";
}

// Folder and mod names are outside text: bytes that look like printf
// directives or are not UTF-8 come through unchanged.
TEST(ScanMods, OddFolderNamesComeThroughUnchanged) {
  TempFolder dir;
  // Names with printf directives, bytes that are not valid UTF-8, a line feed, and blanks at both
  // ends.
  const std::vector<std::string> names = {"%s%s%s%n", "%n%x%p", "caf\xc3\xa9", "bad \xff\xfe bytes", "a\nb",
                                          " blank "};
  for (const std::string& name : names) fs::create_directories(dir / "mods" / name);
  ASSERT_TRUE(writeFile(dir / "mods" / "%s%s%s%n" / "mod.ini", "name = %n%n%n%s\nauthor = %s\n"));
  const std::vector<ModInfo> list = scanModsIn(dir / "mods");
  // All six folders must be listed, none dropped for its name.
  ASSERT_EQ(list.size(), names.size());
  bool sawDirectives = false;
  for (const ModInfo& mod : list) {
    EXPECT_TRUE(fs::is_directory(mod.path)) << mod.folderName;
    if (mod.folderName == "%s%s%s%n") {
      sawDirectives = true;
      EXPECT_EQ(mod.name, "%n%n%n%s");
      // With zero counts, the folder name follows "mods/" byte for byte.
      EXPECT_EQ(modSummaryLine(mod), "0 files, 0 textures  -  mods/%s%s%s%n");
    }
  }
  // Confirms the loop really reached the folder with directives, so its checks were not skipped.
  EXPECT_TRUE(sawDirectives);
}

// ---------------------------------------------------------------------------
// File counts and the code file

TEST(CountRegularFiles, CountsEveryRegularFileAtAnyDepth) {
  TempFolder dir;
  const fs::path files = dir / "files";
  ASSERT_TRUE(writeFile(files / "TOP.BIN", "x"));
  ASSERT_TRUE(writeFile(files / "DATA" / "A.BIN", "x"));
  ASSERT_TRUE(writeFile(files / "DATA" / "MAPS" / "B.BIN", "x"));
  ASSERT_TRUE(writeFile(files / "DATA" / "MAPS" / "DEEP" / "ER" / "C.BIN", "x"));
  fs::create_directories(files / "EMPTY" / "FOLDERS");
  ASSERT_TRUE(writeFile(dir / "outside" / "X.BIN", "x"));
  ASSERT_TRUE(writeFile(dir / "outside" / "Y.BIN", "x"));
  // The five counted are TOP, A, B, C and this link. Following the folder link would add X and Y,
  // for 7.
  fs::create_symlink(dir / "outside" / "X.BIN", files / "link to file");          // counted
  fs::create_directory_symlink(dir / "outside", files / "link to folder");         // not followed
  fs::create_symlink(dir / "nowhere", files / "dangling");                          // not a file
  ASSERT_EQ(::mkfifo((files / "pipe").c_str(), 0644), 0);                          // not a file
  EXPECT_EQ(countRegularFiles(files), 5);

  // The folder itself may be a link.
  fs::create_directory_symlink(files, dir / "files link");
  // A link given as the starting folder is followed, unlike links found inside the tree.
  EXPECT_EQ(countRegularFiles(dir / "files link"), 5);

  EXPECT_EQ(countRegularFiles(files / "TOP.BIN"), 0) << "a plain file";
  EXPECT_EQ(countRegularFiles(dir / "missing"), 0);
  // An empty path counts 0, like a missing folder.
  EXPECT_EQ(countRegularFiles(""), 0);
}

TEST(CountRegularFiles, StopsAtTheCap) {
  TempFolder dir;
  // The cap plus 5 files at the top and 10 more in a subfolder must stop exactly at
  // kModFileCountCap.
  makeEmptyFiles(dir / "files", kModFileCountCap + 5);
  makeEmptyFiles(dir / "files" / "more", 10);
  EXPECT_EQ(countRegularFiles(dir / "files"), kModFileCountCap);
}

TEST(CountRegularFiles, AFolderThatCannotBeReadEndsTheWalk) {
  TempFolder dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  // The only files sit in the closed folder. A count of 0 shows that none are reached through it,
  // and that the failed listing still returns a count.
  makeEmptyFiles(dir / "files" / "closed", 3);
  // Mode 0000 makes the folder impossible to list or enter for the unprivileged child.
  ASSERT_EQ(::chmod((dir / "files" / "closed").c_str(), 0000), 0);
  const int count = runUnprivileged([&] { return countRegularFiles(dir / "files"); });
  EXPECT_EQ(count, 0);
  ::chmod((dir / "files" / "closed").c_str(), 0755);
}

TEST(ScanMods, CountsAndCodeFile) {
  // codeFile is relative to the mod folder. codeIsFolder makes a folder of that name instead of a
  // file.
  struct Case {
    const char* name;
    const char* ini;
    const char* codeFile;  // created as a regular file; null: none
    bool codeIsFolder;
    bool hasCode;
  };
  // From these rows: a code key that names a missing file gives no code, even when mod.dll is
  // there. An empty code key falls back to mod.dll. An absolute name is looked up inside the mod,
  // so "/bin/sh" is not found.
  const Case cases[] = {
      {"no code", "", nullptr, false, false},
      {"default mod.dll", "", "mod.dll", false, true},
      {"mod.dll is a folder", "", "mod.dll", true, false},
      {"code key", "code = lanterns.so\n", "lanterns.so", false, true},
      {"code key names a missing file", "code = lanterns.so\n", "mod.dll", false, false},
      {"empty code key means mod.dll", "code =\n", "mod.dll", false, true},
      {"code in a subfolder", "code = bin/code.dll\n", "bin/code.dll", false, true},
      {"an absolute name stays inside the mod", "code = /bin/sh\n", nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const fs::path mod = dir / "mods" / "M";
    ASSERT_TRUE(writeFile(mod / "mod.ini", c.ini));
    // There is one file under files/ and two textures at two depths, so every row expects 1 and 2.
    // The mod.ini and code file sit outside both folders and are not counted.
    ASSERT_TRUE(writeFile(mod / "files" / "DATA" / "ONE.BIN", "x"));
    ASSERT_TRUE(writeFile(mod / "textures" / "a.png", "x"));
    ASSERT_TRUE(writeFile(mod / "textures" / "more" / "b.png", "x"));
    if (c.codeFile && c.codeIsFolder) {
      fs::create_directories(mod / c.codeFile);
    } else if (c.codeFile) {
      ASSERT_TRUE(writeFile(mod / c.codeFile, "code"));
    }
    const ModInfo info = onlyMod(dir / "mods");
    EXPECT_EQ(info.fileCount, 1);
    EXPECT_EQ(info.textureCount, 2);
    EXPECT_EQ(info.hasCode, c.hasCode);
  }
}

// ---------------------------------------------------------------------------
// Order and the summary line

TEST(ModNameLess, OrdersByLowerCaseBytes) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  // "alpha" and "ALPHA" are neither less than the other, since they are equal once lower-cased.
  // "Al" before "alpha" shows a shorter prefix sorts first.
  const Case cases[] = {
      {"Alpha", "beta", true},   {"beta", "Alpha", false}, {"alpha", "ALPHA", false}, {"ALPHA", "alpha", false},
      {"Al", "alpha", true},     {"alpha", "Al", false},   {"", "a", true},           {"a", "", false},
      {"Zed", "_z", false},      // 'z' (0x7A) sorts after '_' (0x5F)
      {"zzz", "\xc3\xa9t\xc3\xa9", true},  // bytes above 0x7F after ASCII
      {"[x]", "a", true},        // '[' is below 'a' but above 'A': lower case is compared
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " < " + c.b);
    ModInfo a, b;
    a.name = c.a;
    b.name = c.b;
    EXPECT_EQ(modNameLess(a, b), c.less);
  }
}

TEST(ScanMods, SortedByDisplayName) {
  TempFolder dir;
  for (const char* name : {"gamma", "beta", "Alpha"}) fs::create_directories(dir / "mods" / name);
  // This folder's mod.ini name "Aardvark" moves it to the front, so the order follows display
  // names, not folder names.
  fs::create_directories(dir / "mods" / "zz folder");
  ASSERT_TRUE(writeFile(dir / "mods" / "zz folder" / "mod.ini", "name = Aardvark\n"));
  EXPECT_EQ(folderNames(scanModsIn(dir / "mods")),
            (std::vector<std::string>{"zz folder", "Alpha", "beta", "gamma"}));
}

TEST(ModSummaryLine, Table) {
  struct Case {
    const char* name;
    bool hasCode;
    int32_t files, textures;
    const char* folder;
    const char* line;
  };
  // A count of 1 takes "file" or "texture", while 0 and larger counts take the plural. A code mod
  // gets its own prefix, and counts at 100000 print in full.
  const Case cases[] = {
      {"one file, no textures", false, 1, 0, "Lanterns", "1 file, 0 textures  -  mods/Lanterns"},
      {"no files, one texture", false, 0, 1, "T", "0 files, 1 texture  -  mods/T"},
      {"code mod", true, 2, 3, "Code", "Code mod (F2 in game), 2 files, 3 textures  -  mods/Code"},
      {"at the cap", false, 100000, 100000, "Big", "100000 files, 100000 textures  -  mods/Big"},
      {"directives in the folder name", false, 0, 0, "%s%n", "0 files, 0 textures  -  mods/%s%n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModInfo mod;
    mod.hasCode = c.hasCode;
    mod.fileCount = c.files;
    mod.textureCount = c.textures;
    // Only the four fields that modSummaryLine reads in these rows are set; the display name is
    // left empty.
    mod.folderName = c.folder;
    EXPECT_EQ(modSummaryLine(mod), c.line);
  }
}

}  // namespace
