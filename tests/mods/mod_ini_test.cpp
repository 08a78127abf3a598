// setIniValue on real files: the one line it changes, everything it keeps,
// and the files it must leave exactly as they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "mods/mod_catalogue.h"
#include "mods/mod_ini.h"
#include "support/programs.h"
#include "support/temp_folder.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing_support::readFile;
using testing_support::runUnprivileged;
using testing_support::TempFolder;
using testing_support::writeFile;

// Collects the bare names of the folder's direct entries, hidden ones included, since
// directory_iterator skips only "." and "..". The tests compare the result with {"mod.ini"} to
// show that setIniValue left no second file beside the one it changed.
std::set<std::string> listFolder(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Each case writes `before`, sets one key, and compares the whole file byte for byte. Together the
// cases show several rules: keys match whatever their case, and the changed line is rewritten as
// "key = value" in the case of the given key. A missing key is added at the end with its own line
// end, and only one trailing carriage return is dropped from each line.
TEST(SetIniValue, RewritesTheKeyAndKeepsEverythingElse) {
  struct Case {
    const char* name;
    std::string before;
    const char* key;
    const char* value;
    std::string after;
  };
  // Example from the list: "  PRIORITY  =  7 ; old\n" with key "priority" and value "12" becomes
  // "priority = 12\n". The old blanks, the old case and the trailing comment all go with the
  // rewritten line.
  const Case cases[] = {
      {"key on the third line, any case", "; my mod\nname = Lanterns\nEnabled = true\npriority = 3\n", "enabled",
       "false", "; my mod\nname = Lanterns\nenabled = false\npriority = 3\n"},
      {"no blanks around =", "enabled=true\n", "enabled", "false", "enabled = false\n"},
      {"blanks and a trailing comment go with the line", "  PRIORITY  =  7 ; old\n", "priority", "12",
       "priority = 12\n"},
      {"missing key is appended", "name = A\n", "priority", "-4", "name = A\npriority = -4\n"},
      {"last line without a line end", "name = A", "enabled", "true", "name = A\nenabled = true\n"},
      {"empty file", "", "priority", "0", "priority = 0\n"},
      {"carriage returns are dropped", "name = W\r\n\r\nenabled = true\r\n", "enabled", "false",
       "name = W\n\nenabled = false\n"},
      {"only one carriage return per line", "name = W\r\r\n", "priority", "1", "name = W\r\npriority = 1\n"},
      {"comments and lines without = are not keys",
       "; enabled = true\n# enabled = true\nenabled\n[enabled]\n", "enabled", "false",
       "; enabled = true\n# enabled = true\nenabled\n[enabled]\nenabled = false\n"},
      {"the key must be the whole name", "enabled_at = 1\nname = enabled = x\n", "enabled", "false",
       "enabled_at = 1\nname = enabled = x\nenabled = false\n"},
      {"blank lines and order are kept", "\n\nname = A\n\n\ndescription = B\n\n", "priority", "5",
       "\n\nname = A\n\n\ndescription = B\n\npriority = 5\n"},
      // Readers take the last of two lines with the same key; each one gets the
      // new value, or the change would not be seen.
      {"every line with the key", "priority = 1\nname = A\nPriority = 2\n", "priority", "9",
       "priority = 9\nname = A\npriority = 9\n"},
      {"bytes that are not text are kept", "\xff\xfe\x00junk\nname = \x80\x81\n"s, "enabled", "true",
       "\xff\xfe\x00junk\nname = \x80\x81\nenabled = true\n"s},
      {"a line break in the value stays on one line", "", "priority", "1\nenabled = false",
       "priority = 1 enabled = false\n"},
  };
  // Each case gets a fresh TempFolder, so the check for stray files sees only what this one call
  // left behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const fs::path file = dir / "mod.ini";
    ASSERT_TRUE(writeFile(file, c.before));
    // setIniValue must report success in every case here, including an empty file and a file with
    // bytes that are not text.
    EXPECT_TRUE(setIniValue(file, c.key, c.value));
    EXPECT_EQ(readFile(file), c.after);
    EXPECT_EQ(listFolder(dir.path()), std::set<std::string>{"mod.ini"}) << "no temporary file left";
  }
}

TEST(SetIniValue, MissingFileIsCreatedWithTheOneLine) {
  TempFolder dir;
  EXPECT_TRUE(writeModEnabled(dir.path(), false));
  EXPECT_EQ(readFile(dir / "mod.ini"), "enabled = false\n");
  // -2147483647 - 1 is the lowest 32-bit int. It is written this way because the literal
  // 2147483648 does not fit an int. The expected text checks that the value is printed in full
  // with its sign.
  EXPECT_TRUE(writeModPriority(dir.path(), -2147483647 - 1));
  EXPECT_EQ(readFile(dir / "mod.ini"), "enabled = false\npriority = -2147483648\n");

  // The folder itself is not created.
  EXPECT_FALSE(writeModEnabled(dir / "gone", true));
  EXPECT_FALSE(fs::exists(dir / "gone"));
}

// Round trip through the scanner. The file starts with "Enabled = yes", CRLF line ends and two
// priority lines. Both writes must change every matching line, because the scan reads back enabled
// false and priority 17.
TEST(SetIniValue, WhatTheScanReadsBackIsWhatWasWritten) {
  TempFolder dir;
  const fs::path mod = dir / "mods" / "M";
  ASSERT_TRUE(writeFile(mod / "mod.ini", "Enabled = yes\r\npriority = 1\r\npriority = 4\r\n"));
  ASSERT_TRUE(writeModEnabled(mod, false));
  ASSERT_TRUE(writeModPriority(mod, 17));
  const std::vector<ModInfo> list = scanModsIn(dir / "mods");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FALSE(list[0].enabled);
  EXPECT_EQ(list[0].priority, 17);
}

// Here mod.ini is a symlink to real.ini, whose mode is 0600. The update must change the target's
// text, leave the link as a link, and keep the target's permission bits.
TEST(SetIniValue, KeepsTheFileModeAndWritesThroughALink) {
  TempFolder dir;
  const fs::path real = dir / "real.ini";
  ASSERT_TRUE(writeFile(real, "name = A\n"));
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  fs::create_symlink(real, dir / "mod.ini");
  ASSERT_TRUE(setIniValue(dir / "mod.ini", "enabled", "false"));
  EXPECT_TRUE(fs::is_symlink(dir / "mod.ini"));
  EXPECT_EQ(readFile(real), "name = A\nenabled = false\n");
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  // The mask 07777 keeps only the permission, setuid, setgid and sticky bits, so the file-type
  // bits in st_mode do not enter the comparison.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Files that must come out of a failed update exactly as they went in.
TEST(SetIniValue, FilesItMayNotChangeStayAsTheyWere) {
  // fileMode is applied to mod.ini and folderMode to its folder only after the file is written, so
  // the setup itself can still write.
  struct Case {
    const char* name;
    mode_t fileMode;
    mode_t folderMode;
  };
  const Case cases[] = {
      {"read-only mod.ini in a folder anyone may write", 0444, 0777},
      {"read-only mod.ini in a read-only folder", 0444, 0555},
      // Rewriting a file we cannot read would throw its other lines away.
      {"write-only mod.ini", 0222, 0777},
  };
  // Has a CRLF line and an uppercase key, so any rewrite at all would change these bytes, even one
  // that keeps the same meaning.
  const std::string before = "; keep me\r\nname = Kept\nEnabled = true\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    // Opens the temp folder to 0755 so the unprivileged child can reach the mod folder inside it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const fs::path mod = dir / "mod";
    ASSERT_TRUE(writeFile(mod / "mod.ini", before));
    ASSERT_EQ(::chmod((mod / "mod.ini").c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(mod.c_str(), c.folderMode), 0);
    // Runs the call as an unprivileged user, because a privileged process is not stopped by file
    // modes. The lambda returns 1 if writeModEnabled claimed success and 0 if it refused.
    const int result = runUnprivileged([&] { return writeModEnabled(mod, false) ? 1 : 0; });
    EXPECT_EQ(result, 0) << "1: reported as written; other: the child failed";
    ::chmod(mod.c_str(), 0755);
    // The folder was opened back up just before this check, so the parent can read the file and
    // list the folder whatever folderMode was.
    EXPECT_EQ(readFile(mod / "mod.ini"), before);
    EXPECT_EQ(listFolder(mod), std::set<std::string>{"mod.ini"});
  }
}

// Appending kModIniMaxBytes bytes after a real line makes sure the file is over the size limit.
// Each of three things named mod.ini must be refused and left as it was: an oversized file, a
// folder and a FIFO.
TEST(SetIniValue, ThingsThatAreNotSmallFilesAreLeftAlone) {
  TempFolder dir;
  std::string huge = "enabled = true\n";
  huge.append(kModIniMaxBytes, 'x');
  ASSERT_TRUE(writeFile(dir / "huge" / "mod.ini", huge));
  EXPECT_FALSE(writeModEnabled(dir / "huge", false));
  EXPECT_EQ(readFile(dir / "huge" / "mod.ini"), huge);

  fs::create_directories(dir / "folder" / "mod.ini");
  EXPECT_FALSE(writeModEnabled(dir / "folder", false));
  EXPECT_TRUE(fs::is_directory(dir / "folder" / "mod.ini"));

  // A pipe must not block the frame loop, and is not replaced by a file.
  fs::create_directories(dir / "pipe");
  // Opening a FIFO for reading waits for a writer that never comes here. So a prompt false return
  // also shows that the call did not block.
  ASSERT_EQ(::mkfifo((dir / "pipe" / "mod.ini").c_str(), 0644), 0);
  EXPECT_FALSE(writeModEnabled(dir / "pipe", false));
  EXPECT_TRUE(fs::is_fifo(dir / "pipe" / "mod.ini"));
}

// A write that fails half-way (the file-size limit standing in for a full
// disk) leaves the old mod.ini whole and no stray file beside it.
TEST(SetIniValue, FailedWriteKeepsTheOldFile) {
  TempFolder dir;
  const fs::path file = dir / "mod.ini";
  // The text is 218 bytes: 203 for the comment line and 15 for "enabled = true\n". The rewritten
  // text would be 219 bytes, well over the 100-byte limit set below.
  const std::string before = "; " + std::string(200, 'c') + "\nenabled = true\n";
  ASSERT_TRUE(writeFile(file, before));
  // Forks so that the file-size limit applies only to the child. The parent keeps no limit for its
  // own reads and checks.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the 100-byte limit returns an error instead of killing
    // the child. So setIniValue sees the failure partway through the write.
    const struct rlimit limit = {100, 100};
    // Exit code 100 tells the parent the limit could not be set, which keeps that case apart from
    // the 0 or 1 that setIniValue's result gives.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(100);
    ::_exit(setIniValue(file, "enabled", "false") ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as written; 100: no limit";
  // After the failure, the old bytes must be intact and mod.ini must be the only name in the
  // folder.
  EXPECT_EQ(readFile(file), before);
  EXPECT_EQ(listFolder(dir.path()), std::set<std::string>{"mod.ini"});
}

}  // namespace
