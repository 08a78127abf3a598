// libFuzzer target for what the drive listing reads from outside: the sector
// count in sysfs and the names of udev's by-label links. The input is the size
// file's text, a NUL, then a label name. Checked: a disc is in exactly when the
// text is a number above 0 (digits, then only line breaks or spaces); undoing
// the escapes never lengthens a name, adds no NUL and leaves a name without a
// backslash as it is; every byte but NUL written as \xNN comes back; and a
// link with the name (where it can be a file name) gives the drive that label.
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "play/disc_drives.h"
#include "fuzz_support.h"

using namespace launcher;

namespace fs = std::filesystem;

namespace {

// The rule, written out plainly: digits (at least one), then line breaks or
// spaces; above 0 when a digit other than 0 is among them. 19 digits or fewer
// always fit the count; longer counts are no size we read.
bool sizeSaysDisc(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == ' ')) --end;
  if (end == 0 || end > 19 || text.size() > 64) return false;
  bool nonZero = false;
  for (size_t i = 0; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    nonZero = nonZero || text[i] != '0';
  }
  return nonZero;
}

std::string escapedEveryByte(const std::string& name) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : name) {
    if (c == 0) continue;
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

size_t count(const std::string& text, char c) {
  size_t n = 0;
  for (char x : text) n += x == c ? 1 : 0;
  return n;
}

void checkUnescape(const std::string& name) {
  const std::string plain = unescapeUdevName(name);
  FUZZ_CHECK(plain.size() <= name.size());
  FUZZ_CHECK(count(plain, '\0') == count(name, '\0'));
  if (name.find('\\') == std::string::npos) FUZZ_CHECK(plain == name);
  std::string withoutNul;
  for (char c : name) {
    if (c != '\0') withoutNul += c;
  }
  FUZZ_CHECK(unescapeUdevName(escapedEveryByte(name)) == withoutNul);
}

// One drive, sr0, with the size file and (when the name can be a file name)
// a by-label link to it.
void checkListing(const std::string& size, const std::string& name) {
  const fs::path dev = fuzz::scratchPath("dev");
  const fs::path sys = fuzz::scratchPath("sys");
  std::error_code ec;
  fs::remove_all(dev, ec);
  fs::create_directories(dev / "disk" / "by-label", ec);
  fs::create_directories(sys / "block" / "sr0", ec);
  FUZZ_CHECK(fuzz::writeFile(dev / "sr0", ""));
  FUZZ_CHECK(fuzz::writeFile(sys / "block" / "sr0" / "size", size));
  const bool linkable = !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
                        name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
  bool linked = false;
  if (linkable) {
    fs::create_symlink("../../sr0", dev / "disk" / "by-label" / name, ec);
    linked = !ec;
  }
  const auto drives = listDiscDrives(dev, sys);
  FUZZ_CHECK(drives.size() == 1);
  const DiscDrive& drive = drives[0];
  FUZZ_CHECK(drive.name == "sr0");
  if (linked) {
    FUZZ_CHECK(drive.label == unescapeUdevName(name));
  } else {
    FUZZ_CHECK(drive.label.empty());
  }
  FUZZ_CHECK(drive.hasDisc == (sizeSaysDisc(size) || !drive.label.empty()));
  FUZZ_CHECK(discDriveLabel(drive).rfind("Disc drive sr0: ", 0) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = fuzz::splitParts(fuzz::asText(data, size), '\0', 2);
  checkUnescape(parts[1]);
  checkListing(parts[0], parts[1]);
  return 0;
}
