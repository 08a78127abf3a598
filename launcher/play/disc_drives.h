// The optical drives of this machine, for setting the game up straight from
// the disc: which drives there are, whether a disc is in and its volume label.
// Nothing here opens a device: a read of an empty or spinning-down drive can
// block for seconds, so we only look at what the kernel (sysfs) and udev (the
// by-label links) already publish.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace launcher {

struct DiscDrive {
  std::filesystem::path device;  // "/dev/sr0"
  std::string name;              // "sr0"
  bool hasDisc = false;          // false also when nothing says a disc is in
  std::string label;             // the disc's volume label; empty when unknown or no disc
};

// Every "sr<digits>" in devRoot, by number (sr2 before sr10). A disc is in when
// <sysRoot>/block/srN/size holds a size above 0, or when udev has a label for
// it. The label comes from the links in <devRoot>/disk/by-label whose target
// is the drive, with udev's \xNN escapes undone. Anything missing or
// unreadable leaves the field unknown; a missing devRoot gives no drives.
std::vector<DiscDrive> listDiscDrives(const std::filesystem::path& devRoot = "/dev",
                                      const std::filesystem::path& sysRoot = "/sys");

// What the file browser shows for the drive: "Disc drive sr0: HEARTHMOOR",
// "Disc drive sr0: disc in" (no label known) or "Disc drive sr0: no disc".
std::string discDriveLabel(const DiscDrive& drive);

// A name from /dev/disk/by-label with udev's escapes ("\x20" for a space)
// undone. A backslash that starts no valid escape stays as it is, and so does
// an escaped NUL: a label never holds one.
std::string unescapeUdevName(const std::string& name);

}  // namespace launcher
