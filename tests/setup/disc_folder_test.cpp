// The disc folder lister: depth-first order, sizes, symbolic links, entries that are
// not files, unreadable folders, and leaving out a game folder inside the disc.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

#include "setup/disc_folder.h"
#include "support/temp_folder.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using setup::DiscEntry;
using testing_support::TempFolder;

// Keys each entry by its relative path, pointing into `entries`, so the map is usable only while
// that vector is alive and unchanged; a path listed twice keeps its last entry.
std::map<std::string, const DiscEntry*> byPath(const std::vector<DiscEntry>& entries) {
  std::map<std::string, const DiscEntry*> out;
  for (const DiscEntry& e : entries) out[e.relativePath] = &e;
  return out;
}

// "DATA/SUB/B.BIN" gives "DATA/SUB"; a name with no slash, such as "EMPTY", gives "", which stands
// for the disc folder itself.
std::string parentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// Checks that each folder's contents follow it directly, as one run.
void expectDepthFirst(const std::vector<DiscEntry>& entries) {
  std::vector<std::string> open;  // the folders whose contents we are in
  // For each entry, folders are popped until the top is the entry's parent. For example, for DATA,
  // DATA/A.BIN, DATA/SUB, DATA/SUB/B.BIN, MOVIES, reaching MOVIES pops DATA/SUB and DATA and
  // matches "". A later DATA/X would then find DATA already gone and fail.
  for (const DiscEntry& e : entries) {
    const std::string parent = parentOf(e.relativePath);
    while (!open.empty() && open.back() != parent) open.pop_back();
    EXPECT_EQ(open.empty() ? "" : open.back(), parent) << e.relativePath << " is not inside the folder before it";
    // Only folders are pushed, so a file can never be taken as a parent.
    if (e.isFolder) open.push_back(e.relativePath);
  }
}

// The disc folder itself is not listed. Each folder counts, even the empty EMPTY, with size 0.
// Every entry here comes from its own file, so its offset is 0 and its source is the disc path
// joined with its relative path.
TEST(DiscFolderTest, ListsEveryEntryDepthFirstWithSizes) {
  TempFolder dir;
  const fs::path disc = dir / "disc";
  fs::create_directories(disc / "DATA" / "SUB");
  fs::create_directories(disc / "MOVIES");
  fs::create_directories(disc / "EMPTY");
  setuptest::writeFile(disc / "SLES_246.80", setuptest::patternBytes(3000, 1));
  setuptest::writeFile(disc / "DATA" / "A.BIN", setuptest::patternBytes(10, 2));
  setuptest::writeFile(disc / "DATA" / "SUB" / "B.BIN", {});
  setuptest::writeFile(disc / "MOVIES" / "INTRO.PSS", setuptest::patternBytes(70000, 3));

  std::vector<DiscEntry> entries;
  ASSERT_TRUE(setup::listDiscFolder(disc, entries));
  expectDepthFirst(entries);
  const auto found = byPath(entries);
  struct Expect {
    const char* path;
    bool isFolder;
    uint64_t size;
  };
  const Expect expected[] = {{"SLES_246.80", false, 3000}, {"DATA", true, 0},         {"DATA/A.BIN", false, 10},
                             {"DATA/SUB", true, 0},        {"DATA/SUB/B.BIN", false, 0}, {"MOVIES", true, 0},
                             {"MOVIES/INTRO.PSS", false, 70000}, {"EMPTY", true, 0}};
  // The count check together with one lookup per expected path means nothing is missing and
  // nothing extra is listed.
  ASSERT_EQ(entries.size(), std::size(expected));
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.path);
    ASSERT_TRUE(found.count(e.path));
    const DiscEntry& entry = *found.at(e.path);
    EXPECT_EQ(entry.isFolder, e.isFolder);
    EXPECT_EQ(entry.size, e.size);
    EXPECT_EQ(entry.offset, 0u);
    EXPECT_EQ(entry.sourcePath, disc / e.path);
  }
}

TEST(DiscFolderTest, SymbolicLinks) {
  TempFolder dir;
  const fs::path disc = dir / "disc";
  fs::create_directories(disc / "REAL");
  fs::create_directories(dir / "outside");
  setuptest::writeFile(disc / "REAL" / "F.BIN", setuptest::patternBytes(123, 1));
  setuptest::writeFile(dir / "outside" / "SECRET", setuptest::patternBytes(77, 2));
  // Links that stay inside the disc folder stand for what they name.
  fs::create_symlink("REAL/F.BIN", disc / "LINKED.BIN");     // a file: listed with its target's size
  // UP resolves to the disc folder itself, so entering it would list the disc again without end.
  fs::create_symlink("..", disc / "REAL" / "UP");            // a loop: listed, not entered
  // Links that lead outside are left out, each with a line naming it.
  fs::create_directory_symlink("../outside", disc / "OUT");  // a folder outside
  fs::create_symlink("../../outside/SECRET", disc / "REAL" / "SECRET.BIN");
  fs::create_symlink("/etc/passwd", disc / "PASSWD");        // a system file, named absolutely
  fs::create_symlink("../outside/NONE", disc / "GONE");      // outside, naming nothing
  // This link names a path inside the disc, but it resolves through OUT to a file outside, so it
  // is judged by where it finally leads.
  fs::create_symlink("OUT/SECRET", disc / "VIA.BIN");        // inside at first, then out through OUT

  std::vector<DiscEntry> entries;
  setup::FolderNotes notes;
  ASSERT_TRUE(setup::listDiscFolder(disc, entries, std::nullopt, &notes)) << notes.problem;
  const auto found = byPath(entries);
  // The four entries are REAL, REAL/F.BIN, LINKED.BIN and REAL/UP. None of the five outside links
  // appears.
  EXPECT_EQ(found.size(), 4u);
  ASSERT_TRUE(found.count("LINKED.BIN"));
  EXPECT_FALSE(found.at("LINKED.BIN")->isFolder);
  EXPECT_EQ(found.at("LINKED.BIN")->size, 123u);
  ASSERT_TRUE(found.count("REAL/UP"));
  EXPECT_TRUE(found.at("REAL/UP")->isFolder);
  // No path climbs out of the disc, whatever the links name, and nothing read
  // lies outside it.
  const std::string root = fs::canonical(disc).string();
  for (const DiscEntry& e : entries) {
    EXPECT_EQ(e.relativePath.find(".."), std::string::npos) << e.relativePath;
    // weakly_canonical resolves the links, so a link entry is checked where it really leads. The
    // root also goes through canonical, so both sides compare alike even if the temporary folder's
    // path holds a link. The trailing "/" stops a sibling such as "disc2" from passing.
    const std::string source = fs::weakly_canonical(e.sourcePath).string();
    EXPECT_TRUE(source == root || source.rfind(root + "/", 0) == 0) << e.sourcePath;
  }
  // A set compares the notes without depending on the order the folders were read in.
  std::set<std::string> skipped(notes.skipped.begin(), notes.skipped.end());
  const std::set<std::string> expected = {
      "Skipped OUT, a link to ../outside outside the disc folder.",
      "Skipped REAL/SECRET.BIN, a link to ../../outside/SECRET outside the disc folder.",
      "Skipped PASSWD, a link to /etc/passwd outside the disc folder.",
      "Skipped GONE, a link to ../outside/NONE outside the disc folder.",
      "Skipped VIA.BIN, a link to OUT/SECRET outside the disc folder.",
  };
  EXPECT_EQ(skipped, expected);
}

TEST(DiscFolderTest, ListingFailsNamingTheEntry) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& disc);
    const char* problem;  // with DISC standing for the disc folder
  };
  // Each case starts from a disc with DATA and one file, then breaks it. Listing must then fail,
  // leave `entries` empty and name the entry in `notes.problem`.
  const Case cases[] = {
      {"missing folder", [](const fs::path& disc) { fs::remove_all(disc); },
       "Could not open DISC: No such file or directory."},
      {"dangling link", [](const fs::path& disc) { fs::create_symlink("nowhere", disc / "DATA" / "GONE"); },
       "DATA/GONE is a link to nowhere, which does not exist."},
      // Opening a FIFO to copy it would wait for a writer for ever.
      {"FIFO", [](const fs::path& disc) { ASSERT_EQ(::mkfifo((disc / "DATA" / "PIPE").c_str(), 0600), 0); },
       "DATA/PIPE is a FIFO (named pipe), not a file: a disc holds only files and folders."},
      {"link to a FIFO in the disc",
       [](const fs::path& disc) {
         ASSERT_EQ(::mkfifo((disc / "DATA" / "PIPE").c_str(), 0600), 0);
         fs::create_symlink("DATA/PIPE", disc / "P");
       },
       nullptr},  // P or DATA/PIPE, whichever the folder lists first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const fs::path disc = dir / "disc";
    fs::create_directories(disc / "DATA");
    setuptest::writeFile(disc / "SLES_246.80", {1});
    c.make(disc);
    // An ASSERT inside a case's lambda only returns from the lambda, so a failed mkfifo is caught
    // here and stops the test.
    if (testing::Test::HasFatalFailure()) return;
    std::vector<DiscEntry> entries;
    setup::FolderNotes notes;
    EXPECT_FALSE(setup::listDiscFolder(disc, entries, std::nullopt, &notes));
    EXPECT_TRUE(entries.empty());
    // The folder's listing order decides whether P or DATA/PIPE is met first, so only the kind of
    // problem is checked.
    if (c.problem == nullptr) {
      EXPECT_NE(notes.problem.find("FIFO (named pipe)"), std::string::npos) << notes.problem;
      continue;
    }
    std::string expected = c.problem;
    // Only the first "DISC" is replaced; "Could not open DISC: ..." becomes the temporary disc
    // path followed by the same text.
    if (const size_t at = expected.find("DISC"); at != std::string::npos) expected.replace(at, 4, disc.string());
    EXPECT_EQ(notes.problem, expected);
  }
}

TEST(DiscFolderTest, UnreadableSubfolderFails) {
  // Root reads a folder whatever its permission bits, so the listing would succeed and the test
  // would prove nothing.
  if (setuptest::bypassesPermissions()) {
    GTEST_SKIP() << "running as root, where permission bits do not stop reading; "
                    "the command-line test covers this as an unprivileged user";
  }
  TempFolder dir;
  fs::create_directories(dir / "disc" / "LOCKED");
  ::chmod((dir / "disc" / "LOCKED").c_str(), 0);
  std::vector<DiscEntry> entries;
  EXPECT_FALSE(setup::listDiscFolder(dir / "disc", entries));
}

TEST(DiscFolderTest, GameFolderInsideTheDiscIsLeftOut) {
  TempFolder dir;
  const fs::path disc = dir / "disc";
  fs::create_directories(disc / "game" / "DATA");
  setuptest::writeFile(disc / "SLES_246.80", {1});
  setuptest::writeFile(disc / "game" / "SLES_246.80", {1});
  // The game folder is identified by its device and inode number, not by its path. Listing
  // therefore skips disc/game and everything under it, leaving only the top-level SLES_246.80.
  struct stat st {};
  ASSERT_EQ(::stat((disc / "game").c_str(), &st), 0);
  std::vector<DiscEntry> entries;
  ASSERT_TRUE(setup::listDiscFolder(disc, entries, setup::FolderId{st.st_dev, st.st_ino}));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].relativePath, "SLES_246.80");
}

}  // namespace
