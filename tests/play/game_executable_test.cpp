// Game-executable detection: the file-name test, and the search through the
// launcher folder, six ancestors and their "extracted" folders, on real trees.
#include "play/game_executable.h"

#include "support/programs.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace launcher;

namespace {

using testing_support::runProgram;
using testing_support::runUnprivileged;
using testing_support::TempFolder;
using testing_support::valueOf;
using testing_support::writeFile;
namespace fs = std::filesystem;

TEST(IsGameExecutableName, Names) {
  struct Case {
    std::string name;
    bool expected;
  };
  const Case cases[] = {
      // valid
      {"SLES_246.80", true},
      {"sles_246.80", true},
      {"SCUS_123.45", true},
      {"ScEs_000.00", true},
      {"SLPM_999.99", true},
      // invalid
      {"SLES_246.80.bak", false},
      {"SLES-246.80", false},
      {"SLES_24.680", false},
      {"SLES_246x80", false},
      {"SLES_246.8", false},
      {"SLES_2467.80", false},
      {"SXES_246.80", false},
      {"SLE1_246.80", false},
      {"xSLES_246.80", false},
      {" SLES_246.80", false},
      {"SLES_246.80 ", false},
      {"SLES_246.80\n", false},
      {"SLES_246.80\nSLES_246.80", false},
      {std::string("SLES_246.80\0", 12), false},
      {"", false},
      {"SLES_\xD9\xA4\xD9\xA6.80", false},
      {"SLES_246.80" + std::string(100000, '0'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("name \"" + c.name.substr(0, 40) + "\"");
    EXPECT_EQ(isGameExecutableName(c.name), c.expected);
  }
}

// ---------------------------------------------------------------------------
// The search

// The launcher lies seven folders below the tree's root, so that the search
// (the launcher folder and six ancestors) ends at "a" and never reaches the
// tree's own root or anything above it:
//   root/a/b/c/d/e/f/g/launcher   launcher = level 0, g = 1, ..., b = 6, a = 7
constexpr const char* kLauncher = "a/b/c/d/e/f/g/launcher";

struct Entry {
  const char* path;        // relative to the tree's root; a trailing "/" makes a folder
  const char* linkTarget;  // nullptr: a file (or folder); else a symbolic link to this
};

void makeTree(const fs::path& root, const std::vector<Entry>& entries) {
  fs::create_directories(root / kLauncher);
  for (const Entry& e : entries) {
    const fs::path path = root / e.path;
    fs::create_directories(path.parent_path());
    if (e.linkTarget != nullptr) {
      fs::create_symlink(e.linkTarget, path);
    } else if (std::string(e.path).back() == '/') {
      fs::create_directories(path);
    } else {
      ASSERT_TRUE(writeFile(path, "\x7F" "ELF"));
    }
  }
}

TEST(FindGameExecutable, Trees) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    const char* expected;  // relative to the root; "" when nothing is found
  };
  const Case cases[] = {
      {"in the launcher folder", {{"a/b/c/d/e/f/g/launcher/SLES_246.80", nullptr}},
       "a/b/c/d/e/f/g/launcher/SLES_246.80"},
      {"in the launcher folder's extracted",
       {{"a/b/c/d/e/f/g/launcher/extracted/SLES_246.80", nullptr}},
       "a/b/c/d/e/f/g/launcher/extracted/SLES_246.80"},
      {"in the parent's extracted", {{"a/b/c/d/e/f/g/extracted/sles_246.80", nullptr}},
       "a/b/c/d/e/f/g/extracted/sles_246.80"},
      {"six levels above", {{"a/b/SLES_246.80", nullptr}}, "a/b/SLES_246.80"},
      {"six levels above, in extracted", {{"a/b/extracted/SLES_246.80", nullptr}},
       "a/b/extracted/SLES_246.80"},
      {"seven levels above: not searched", {{"a/SLES_246.80", nullptr}}, ""},
      {"seven levels above, in extracted: not searched", {{"a/extracted/SLES_246.80", nullptr}},
       ""},
      {"nothing anywhere", {}, ""},
      // order: the folder, then its extracted, then upwards
      {"folder before its extracted",
       {{"a/b/c/d/e/f/g/launcher/extracted/SLES_246.80", nullptr},
        {"a/b/c/d/e/f/g/launcher/SCUS_123.45", nullptr}},
       "a/b/c/d/e/f/g/launcher/SCUS_123.45"},
      {"nearer folder wins",
       {{"a/b/c/d/e/f/g/extracted/SLES_246.80", nullptr}, {"a/b/c/SLES_246.80", nullptr}},
       "a/b/c/d/e/f/g/extracted/SLES_246.80"},
      // what counts as the file
      {"a folder named like the executable is skipped",
       {{"a/b/c/d/e/f/g/launcher/SLES_246.80/", nullptr}, {"a/b/c/d/e/f/SLES_246.80", nullptr}},
       "a/b/c/d/e/f/SLES_246.80"},
      {"a link to the executable is accepted",
       {{"a/b/disc/SLES_246.80", nullptr},
        {"a/b/c/d/e/f/g/launcher/SLES_246.80", "../../../../../../disc/SLES_246.80"}},
       "a/b/c/d/e/f/g/launcher/SLES_246.80"},
      {"a dangling link is skipped",
       {{"a/b/c/d/e/f/g/launcher/SLES_246.80", "nowhere/SLES_246.80"},
        {"a/b/c/d/e/f/g/SLES_246.80", nullptr}},
       "a/b/c/d/e/f/g/SLES_246.80"},
      {"other names are skipped",
       {{"a/b/c/d/e/f/g/launcher/SLES_246.80.bak", nullptr},
        {"a/b/c/d/e/f/g/launcher/extracted/SLES-246.80", nullptr},
        {"a/b/c/d/e/f/g/launcher/extracted/SYSTEM.CNF", nullptr}},
       ""},
      {"an extracted that is a file is skipped",
       {{"a/b/c/d/e/f/g/launcher/extracted", nullptr}, {"a/b/c/d/e/f/extracted/SLES_246.80", nullptr}},
       "a/b/c/d/e/f/extracted/SLES_246.80"},
      {"extracted is only looked at by that exact name",
       {{"a/b/c/d/e/f/g/launcher/Extracted/SLES_246.80", nullptr}}, ""},
      {"no deeper than extracted",
       {{"a/b/c/d/e/f/g/launcher/extracted/DATA/SLES_246.80", nullptr},
        {"a/b/c/d/e/f/g/launcher/disc/SLES_246.80", nullptr}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    makeTree(dir.path(), c.entries);
    const fs::path found = findGameExecutableFrom(dir / kLauncher);
    EXPECT_EQ(found, *c.expected ? dir / c.expected : fs::path());
  }
}

// Two matching files: the first that the directory walk returns.
TEST(FindGameExecutable, TwoCandidatesInOneFolder) {
  TempFolder dir;
  makeTree(dir.path(), {{"a/b/c/d/e/f/g/launcher/SLES_246.80", nullptr},
                        {"a/b/c/d/e/f/g/launcher/SCES_500.01", nullptr},
                        {"a/b/c/d/e/f/g/launcher/notes.txt", nullptr}});
  fs::path first;
  for (const auto& entry : fs::directory_iterator(dir / kLauncher)) {
    if (entry.path().filename() != "notes.txt") {
      first = entry.path();
      break;
    }
  }
  EXPECT_EQ(findGameExecutableFrom(dir / kLauncher), first);
}

TEST(FindGameExecutable, OddStartingPoints) {
  TempFolder dir;
  makeTree(dir.path(), {{"a/b/SLES_246.80", nullptr}});
  const fs::path expected = dir / "a/b/SLES_246.80";
  // A trailing separator does not use up one of the seven folders.
  EXPECT_EQ(findGameExecutableFrom((dir / kLauncher).string() + "/"), expected);
  // A launcher folder that is gone: it and its ancestors are still searched
  // (here "gone" is level 0, so the sixth ancestor is c and b lies beyond).
  EXPECT_EQ(findGameExecutableFrom(dir / kLauncher / "gone"), fs::path());
  EXPECT_EQ(findGameExecutableFrom(dir / "a/b/c/d/e/f/g/gone"), expected);
  EXPECT_EQ(findGameExecutableFrom(""), fs::path());
}

// An unreadable folder on the way is skipped, not the end of the search.
TEST(FindGameExecutable, UnreadableFolderIsSkipped) {
  TempFolder dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  makeTree(dir.path(), {{"a/b/c/d/e/f/g/launcher/extracted/SLES_246.80", nullptr},
                        {"a/b/c/d/e/f/g/SLES_246.80", nullptr}});
  const fs::path closed = dir / kLauncher / "extracted";
  ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
  const fs::path expected = dir / "a/b/c/d/e/f/g/SLES_246.80";
  const int result =
      runUnprivileged([&] { return findGameExecutableFrom(dir / kLauncher) == expected ? 1 : 0; });
  EXPECT_EQ(result, 1) << "0: wrong result; other: the unprivileged child failed";
  ::chmod(closed.c_str(), 0755);
}

// From the running program: the search starts in the folder of the real
// program file, also when it was started through a link placed elsewhere.
TEST(FindGameExecutable, FromTheProgramsFolder) {
  TempFolder dir;
  makeTree(dir.path(), {{"a/b/c/d/e/f/g/extracted/SLES_246.80", nullptr},
                        {"elsewhere/extracted/SLES_246.80", nullptr}});
  const fs::path program = dir / kLauncher / "QuillonLauncher";
  fs::copy_file(QLN_FIND_PROBE, program);
  fs::create_symlink(program, dir / "elsewhere" / "QuillonLauncher");

  for (const fs::path& started : {program, dir / "elsewhere" / "QuillonLauncher"}) {
    SCOPED_TRACE(started.string());
    const auto run = runProgram(started);
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(valueOf(run.out, "found"), (dir / "a/b/c/d/e/f/g/extracted/SLES_246.80").string());
  }
}

}  // namespace
