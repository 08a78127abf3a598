// Raw CD images: tracks of 2352-byte sectors as a .bin file holds them (sync
// pattern, header, user data, error codes). The ISO 9660 reader sees them as the
// 2048 bytes of user data of each sector: mode 1 sectors and mode 2 form 1 sectors.
// Any other sector (audio, mode 2 form 2, a broken header) makes its read fail, with
// what was found in damage(): its bytes are not part of a data track.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "setup/disc.h"

namespace setup {

inline constexpr uint32_t kRawSectorSize = 2352;
inline constexpr uint32_t kUserDataSize = 2048;

// Where the 2048 bytes of user data of one raw sector lie, or why there are none.
// Returns the offset of the data inside the sector, or -1 with why set.
int rawSectorDataOffset(std::span<const std::byte, kRawSectorSize> sector, std::string& why);

// True when bytes start with the 12-byte sync pattern of a CD data sector.
bool startsWithSyncPattern(std::span<const std::byte> bytes);

// A data track of raw sectors inside another image: its first sector at trackStart.
class RawSectorImage final : public ImageBytes {
 public:
  RawSectorImage(std::unique_ptr<ImageBytes> file, uint64_t trackStart);
  size_t readAt(uint64_t offset, std::byte* out, size_t n) override;
  uint64_t size() const override { return size_; }
  std::string damage() const override;

 private:
  void noteDamage(uint64_t sector, const std::string& why);

  std::unique_ptr<ImageBytes> file_;
  uint64_t trackStart_ = 0;
  uint64_t size_ = 0;
  mutable std::mutex damageMutex_;
  std::string damage_;
};

// 2048-byte sectors that start at an offset inside another image (a MODE1/2048
// track of a cue sheet's file).
class OffsetImage final : public ImageBytes {
 public:
  OffsetImage(std::unique_ptr<ImageBytes> file, uint64_t start);
  size_t readAt(uint64_t offset, std::byte* out, size_t n) override;
  uint64_t size() const override { return size_; }

 private:
  std::unique_ptr<ImageBytes> file_;
  uint64_t start_ = 0;
  uint64_t size_ = 0;
};

}  // namespace setup
