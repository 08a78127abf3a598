// The disc drives on fake /dev and /sys trees in a temporary folder: which
// names are drives and in which order, when a disc is in, the labels udev's
// by-label links give (escapes undone, links to other devices ignored), and
// what the browser shows for each. One drive is a named pipe: opening it would
// block, so the listing finishing at all shows that it opens no device.
#include "play/disc_drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;
using testing_support::writeFile;

struct Row {
  std::string name;
  bool hasDisc;
  std::string label;
  std::string shown;  // discDriveLabel
};

bool operator==(const Row& a, const Row& b) {
  return a.name == b.name && a.hasDisc == b.hasDisc && a.label == b.label && a.shown == b.shown;
}

std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "{" << r.name << (r.hasDisc ? ", disc" : ", no disc") << ", \"" << r.label << "\", \"" << r.shown
             << "\"}";
}

std::vector<Row> rows(const std::vector<DiscDrive>& drives) {
  std::vector<Row> out;
  for (const DiscDrive& d : drives) out.push_back({d.name, d.hasDisc, d.label, discDriveLabel(d)});
  return out;
}

// A machine with six drives in every state the listing meets, and devices
// around them that are no drives.
struct FakeMachine {
  TempFolder dir;
  fs::path dev = dir / "dev";
  fs::path sys = dir / "sys";
  fs::path byLabel = dev / "disk" / "by-label";

  FakeMachine() {
    for (const char* name : {"sr2", "sr10", "sr3", "sr4", "sr5", "sda", "sda1", "srx", "sr", "sr1a"}) {
      writeFile(dev / name, "");
    }
    ::mkfifo((dev / "sr0").c_str(), 0600);           // blocks whoever opens it to read
    fs::create_directories(dev / "sr1");             // a folder is no drive
    writeFile(sys / "block" / "sr0" / "size", "2097152\n");
    writeFile(sys / "block" / "sr2" / "size", "0\n");  // empty
    writeFile(sys / "block" / "sr10" / "size", "1400\n");
    // sr3: no sysfs entry at all.
    writeFile(sys / "block" / "sr4" / "size", "lots\n");
    fs::create_directories(sys / "block" / "sr5" / "size");
    fs::create_directories(byLabel);
    fs::create_symlink("../../sr0", byLabel / "HEARTHMOOR");
    fs::create_symlink("../../sr0", byLabel / "Z\\x20second\\x20name");  // a second link: the first name wins
    fs::create_symlink(dev / "sr3", byLabel / "Hearthmoor\\x20(PAL)\\x2fdisc\\x201");
    fs::create_symlink("../../sda1", byLabel / "USB\\x20STICK");  // another device
    fs::create_symlink("../../sr9", byLabel / "GONE");            // leads nowhere
    writeFile(byLabel / "NOT\\x20A\\x20LINK", "");               // a file, not udev's link
  }
};

TEST(DiscDrives, EveryDriveInNumberOrderWithWhatIsKnownOfItsDisc) {
  FakeMachine machine;
  ASSERT_TRUE(fs::is_fifo(machine.dev / "sr0"));
  // Should the listing ever open a device, it would hang on sr0: end the
  // program instead of the whole run waiting.
  ::alarm(30);
  const std::vector<DiscDrive> drives = listDiscDrives(machine.dev, machine.sys);
  ::alarm(0);
  const std::vector<Row> expected = {
      {"sr0", true, "HEARTHMOOR", "Disc drive sr0: HEARTHMOOR"},
      {"sr2", false, "", "Disc drive sr2: no disc"},
      // No sysfs entry, but udev read a label from the disc: it is in.
      {"sr3", true, "Hearthmoor (PAL)/disc 1", "Disc drive sr3: Hearthmoor (PAL)/disc 1"},
      {"sr4", false, "", "Disc drive sr4: no disc"},  // a size that is no number
      {"sr5", false, "", "Disc drive sr5: no disc"},  // a size that cannot be read
      {"sr10", true, "", "Disc drive sr10: disc in"},
  };
  EXPECT_EQ(rows(drives), expected);
  ASSERT_EQ(drives.size(), expected.size());
  EXPECT_EQ(drives[0].device, machine.dev / "sr0");
  EXPECT_EQ(drives[5].device, machine.dev / "sr10");
}

// Containers and small systems: no udev, no sysfs, no /dev.
TEST(DiscDrives, WhatIsMissingLeavesFieldsUnknown) {
  TempFolder dir;
  writeFile(dir / "dev" / "sr0", "");
  writeFile(dir / "sys" / "block" / "sr0" / "size", "8\n");
  struct Case {
    const char* name;
    fs::path dev, sys;
    std::vector<Row> expected;
  };
  const Case cases[] = {
      {"no by-label folder", dir / "dev", dir / "sys", {{"sr0", true, "", "Disc drive sr0: disc in"}}},
      {"no sysfs either", dir / "dev", dir / "nowhere", {{"sr0", false, "", "Disc drive sr0: no disc"}}},
      {"no /dev", dir / "nowhere", dir / "sys", {}},
      {"/dev is a file", dir / "dev" / "sr0", dir / "sys", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rows(listDiscDrives(c.dev, c.sys)), c.expected);
  }
}

// udev writes a label's characters that may not stand in a file name (and
// spaces) as \xNN.
TEST(DiscDrives, UdevEscapes) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  const Case valid[] = {
      {"plain", "HEARTHMOOR", "HEARTHMOOR"},
      {"space", "My\\x20Disc", "My Disc"},
      {"slash and backslash", "a\\x2fb\\x5cc", "a/b\\c"},
      {"upper-case digits", "a\\x2Fb", "a/b"},
      {"escaped at the very end", "disc\\x21", "disc!"},
      {"escaped UTF-8 bytes", "Caf\\xc3\\xa9", "Caf\xc3\xa9"},
      {"UTF-8 left as it is", "Caf\xc3\xa9", "Caf\xc3\xa9"},
  };
  const Case kept[] = {
      {"too short at the end", "disc\\x2", "disc\\x2"},
      {"no hex digits", "a\\xZZb", "a\\xZZb"},
      {"one hex digit", "a\\x2g", "a\\x2g"},
      {"NUL", "a\\x00b", "a\\x00b"},
      {"backslash alone", "a\\b", "a\\b"},
      {"trailing backslash", "a\\", "a\\"},
      {"x without backslash", "ax20b", "ax20b"},
  };
  for (const Case& c : valid) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unescapeUdevName(c.in), c.out);
  }
  for (const Case& c : kept) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unescapeUdevName(c.in), c.out);
  }
}

}  // namespace
