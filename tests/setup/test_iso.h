// A small ISO 9660 image writer for the tests and the fuzzer's seed corpus. It writes
// the primary volume descriptor and directory records byte by byte, so a test can
// build a valid image from a tree and then damage exactly the byte it is about.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace isotest {

constexpr uint32_t kSector = 2048;
constexpr uint32_t kPvdSector = 16;
constexpr uint32_t kRootSector = 18;  // builds put the root directory here

// Directory record field offsets, as the reader names them.
constexpr size_t kRecLength = 0;
constexpr size_t kRecExtent = 2;
constexpr size_t kRecDataLength = 10;
constexpr size_t kRecFlags = 25;
constexpr size_t kRecNameLength = 32;
constexpr size_t kRecName = 33;

constexpr uint8_t kFlagFolder = 0x02;
constexpr uint8_t kFlagMultiExtent = 0x80;

using Bytes = std::vector<uint8_t>;

void putLe16(Bytes& b, size_t at, uint16_t v);
void putBoth32(Bytes& b, size_t at, uint32_t v);  // little-endian then big-endian
uint32_t getLe32(const Bytes& b, size_t at);

// One directory record naming `name` (recorded as given, version suffix included).
Bytes record(std::string_view name, uint32_t extent, uint32_t size, uint8_t flags);

// Writes the primary volume descriptor at sector 16 and a terminator at sector 17.
void writePvd(Bytes& image, uint32_t rootExtent, uint32_t rootSize, uint16_t blockSize = kSector);

// Writes a directory at sector `extent`: its own and its parent's records, then the
// given records, each sector filled while the next record fits and zero-padded
// after. Returns the directory's length (whole sectors).
uint32_t writeDirectory(Bytes& image, uint32_t extent, uint32_t parentExtent, const std::vector<Bytes>& records);

// The number of sectors writeDirectory needs for these records.
uint32_t directorySectors(const std::vector<Bytes>& records);

// One file or folder of a tree to build. Paths use "/" and clean names; files are
// recorded as real tools do it: "NAME.EXT;1", and "NAME.;1" for a name without a dot.
struct Node {
  std::string path;
  bool isFolder = false;
  Bytes data;
  uint32_t splitAt = 0;  // files: record as two extents, the first this long (sector multiple)
};

// Builds a complete image of the tree: descriptor, directories from sector 18 in
// depth-first order, then the files' data.
Bytes buildIso(const std::vector<Node>& nodes);

// Where buildIso put the record of `path` (byte offset in the image), or 0.
size_t findRecord(const Bytes& image, std::string_view path);

// A hostile image: the root holds `folders` folder records whose extents start one
// sector apart and are each `sectorsEach` sectors of zeros long, so they overlap.
// Every first sector is new, and each folder alone is a valid empty directory, yet
// walking them all reads folders x sectorsEach sectors out of an image only a little
// longer than sectorsEach.
Bytes overlappingFoldersImage(uint32_t folders, uint32_t sectorsEach);

}  // namespace isotest
