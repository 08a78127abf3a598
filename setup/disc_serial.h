// What a PlayStation 2 disc says about itself: the serial its SYSTEM.CNF boots
// (BOOT2 = cdrom0:\SLUS_209.46;1) and the region the serial's prefix stands for.
// qln_setup names a disc it refuses with these.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace setup {

// SYSTEM.CNF is a few lines; a longer file is not one.
inline constexpr size_t kMaxSystemCnfSize = 64u << 10;

// The region of a serial from its four-letter prefix, letter case ignored:
// "Europe", "North America", "Japan", or "unknown region".
std::string_view regionOfSerial(std::string_view serial);

// The serial that SYSTEM.CNF's BOOT2 line starts: the file name of its path, without
// the device, the folders and the ";1" version. Empty when there is no BOOT2 line or
// it names no file. Control bytes and bytes above 0x7E become '?', so the name can go
// to a terminal as it is.
std::optional<std::string> bootSerial(std::string_view systemCnf);

}  // namespace setup
