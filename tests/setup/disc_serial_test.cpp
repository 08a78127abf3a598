// The serial and region rules: the region of each publisher prefix, and the serial
// read from SYSTEM.CNF's BOOT2 line as real discs and odd ones write it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "setup/disc_serial.h"

namespace {

TEST(DiscSerialTest, RegionOfEachPrefix) {
  struct Case {
    const char* serial;
    const char* region;
  };
  const Case cases[] = {
      // Europe
      {"SLES_246.80", "Europe"},
      {"SCES_500.00", "Europe"},
      {"SLED_123.45", "Europe"},
      // North America
      {"SLUS_209.46", "North America"},
      {"SCUS_971.13", "North America"},
      // Japan
      {"SLPS_250.01", "Japan"},
      {"SLPM_650.01", "Japan"},
      {"SCPS_150.01", "Japan"},
      // letter case does not matter
      {"slus_209.46", "North America"},
      // unknown: other prefixes, too short, empty
      {"SLKA_250.01", "unknown region"},
      {"PBPX_955.03", "unknown region"},
      {"SLE", "unknown region"},
      {"", "unknown region"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    EXPECT_EQ(setup::regionOfSerial(c.serial), c.region);
  }
}

TEST(DiscSerialTest, BootSerialFromSystemCnf) {
  struct Case {
    const char* name;
    const char* cnf;
    std::optional<std::string> serial;
  };
  const Case cases[] = {
      {"as discs write it", "BOOT2 = cdrom0:\\SLUS_209.46;1\r\nVER = 1.00\r\nVMODE = NTSC\r\n", "SLUS_209.46"},
      {"no blanks, line feeds only", "BOOT2=cdrom0:\\SLES_246.80;1\nVMODE=PAL\n", "SLES_246.80"},
      {"BOOT2 not on the first line", "VER = 1.00\nBOOT2 = cdrom0:\\SCPS_150.01;1\n", "SCPS_150.01"},
      {"in a folder, no version", "BOOT2 = cdrom0:\\DATA\\SLPM_650.01\n", "SLPM_650.01"},
      {"key in lower case", "boot2 = cdrom0:\\SLUS_123.45;1\n", "SLUS_123.45"},
      {"control bytes made harmless", "BOOT2 = cdrom0:\\SLUS\x1b[2J;1\n", "SLUS?[2J"},
      {"first-generation disc (BOOT)", "BOOT = cdrom:\\SLUS_005.94;1\n", std::nullopt},
      {"BOOT2 without a file", "BOOT2 = cdrom0:\\\n", std::nullopt},
      {"no BOOT2 line", "VER = 1.00\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(setup::bootSerial(c.cnf), c.serial);
  }
}

}  // namespace
