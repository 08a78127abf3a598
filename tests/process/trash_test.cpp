// The trash on real folders: the item keeps its contents, its .trashinfo
// names where it was, names that clash get a number, an item on another file
// system goes to that file system's own trash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "process/trash.h"
#include "support/temp_folder.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

// The name holds a space and a percent sign, so the expected Path line shows both percent-encoded:
// "Cool 100%" becomes "Cool%20100%25".
TEST(Trash, MovesIntoTheHomeTrashWithItsRecord) {
  TempFolder temp;
  const fs::path data = temp / "data";
  const fs::path item = temp / "mods" / "Cool 100%";
  ASSERT_TRUE(writeFile(item / "files" / "a.bin", "a"));
  std::string error;
  ASSERT_TRUE(moveToTrash(item, data, error)) << error;
  EXPECT_FALSE(fs::exists(item));
  EXPECT_EQ(readFile(data / "Trash/files/Cool 100%/files/a.bin"), "a");
  const std::string info = readFile(data / "Trash/info/Cool 100%.trashinfo");
  // Only the start of DeletionDate is checked, since the rest depends on when the test runs.
  EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + (temp / "mods").string() + "/Cool%20100%25\nDeletionDate=20"))
      << info;

  // A second item of the same name keeps the first.
  ASSERT_TRUE(writeFile(item / "mod.ini", "second"));
  // The trash already holds "Cool 100%", so the second item and its record take the suffix ".2".
  ASSERT_TRUE(moveToTrash(item, data, error)) << error;
  EXPECT_EQ(readFile(data / "Trash/files/Cool 100%.2/mod.ini"), "second");
  EXPECT_TRUE(fs::exists(data / "Trash/info/Cool 100%.2.trashinfo"));
  EXPECT_TRUE(fs::exists(data / "Trash/files/Cool 100%/files/a.bin"));

  // The item was moved away, so a third call fails and says why.
  EXPECT_FALSE(moveToTrash(item, data, error));
  EXPECT_NE(error.find("no longer there"), std::string::npos) << error;
}

TEST(Trash, AnItemOnAnotherFileSystemGoesToThatOnesTrash) {
  TempFolder temp;
  struct stat a {}, b {};
  // The test needs /dev/shm to be on a different device (st_dev) from the temp folder, and
  // writable.
  if (::stat(temp.path().c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev ||
      ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second writable file system (/dev/shm) here";
  }
  const fs::path top = "/dev/shm";
  // On that file system the trash is ".Trash-<uid>" at its top, not under `data`.
  const fs::path trash = top / (".Trash-" + std::to_string(::getuid()));
  const bool trashWasThere = fs::exists(trash);
  const fs::path item = top / ("quillon-trash-test-" + std::to_string(::getpid()));
  ASSERT_TRUE(writeFile(item / "mod.ini", "x"));
  std::string error;
  ASSERT_TRUE(moveToTrash(item, temp / "data", error)) << error;
  const std::string name = item.filename().string();
  EXPECT_EQ(readFile(trash / "files" / name / "mod.ini"), "x");
  // In that trash the Path is relative to the file system's top, so it is only the item's name.
  EXPECT_NE(readFile(trash / "info" / (name + ".trashinfo")).find("Path=" + name + "\n"), std::string::npos);
  std::error_code ec;
  // A trash that was there before keeps everything else; one made by this test is removed whole.
  if (trashWasThere) {
    fs::remove_all(trash / "files" / name, ec);
    fs::remove(trash / "info" / (name + ".trashinfo"), ec);
  } else {
    fs::remove_all(trash, ec);
  }
}

}  // namespace
}  // namespace launcher
