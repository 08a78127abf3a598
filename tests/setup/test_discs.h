// Disc images in the forms players keep, made from a test ISO: raw 2352-byte
// sectors (mode 1 or mode 2 form 1) with their cue sheet, and CHDs made by chdman.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace disctest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// One raw sector holding 2048 bytes of user data at logical block lba: the sync
// pattern, the header (address in minutes, seconds and frames, and the mode), a mode
// 2 subheader, the data. The error codes are left zero; nothing we test reads them.
Bytes rawSector(const Bytes& user, uint32_t lba, int mode, bool form2 = false);

// The whole ISO as raw sectors of one mode (1, or 2 for mode 2 form 1).
Bytes rawSectorsFromIso(const Bytes& iso, int mode);

// Writes bin (raw sectors of the ISO) and a cue sheet naming it, one track.
void writeBinCue(const Bytes& iso, int mode, const fs::path& bin, const fs::path& cue);

// Runs chdman with these arguments; true when it succeeded. chdman asks nothing and
// prints its progress, which we drop.
bool chdman(const std::vector<std::string>& args);

// True when chdman is installed.
bool haveChdman();

}  // namespace disctest
