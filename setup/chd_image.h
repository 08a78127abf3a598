// CHD images (MAME's compressed hunks of data, version 5), read through libchdr. Two
// kinds hold a PlayStation 2 disc: CD images, whose hunks hold CD frames of 2448
// bytes (2352 of sector, 96 of subcode) and whose tracks metadata describes, and
// images of plain 2048-byte sectors (made with createraw, createhd or createdvd).
// Either way the ISO 9660 reader sees the first data track as 2048-byte sectors.
//
// Each thread that reads gets a libchdr handle of its own (a handle decodes into its
// own buffers), so the copier's workers decompress on as many cores as there are
// workers, and a large read is split in two halves decoded at once. A hunk that fails its checksum or does not decompress makes its read fail
// and is named in damage().
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "setup/disc.h"

namespace setup {

// Limits we hold a CHD's header to before libchdr sees it. A header may not make us
// allocate or walk more than a real disc needs.
inline constexpr uint32_t kMaxChdHunkBytes = 1u << 20;        // chdman writes at most 1 MiB
inline constexpr uint64_t kMaxChdLogicalBytes = 16ull << 30;  // a dual-layer DVD is 8.5 GB
inline constexpr uint64_t kMaxChdHunks = 8u << 20;
// Reads at least this long are decoded in two halves on two threads.
inline constexpr size_t kSplitReadBytes = 1u << 20;

class ChdImage final : public ImageBytes {
 public:
  // Opens the CHD held by file. On failure returns null with why set to a sentence
  // for the player (a damaged header, a version or kind we do not read).
  static std::unique_ptr<ChdImage> open(std::unique_ptr<ImageBytes> file, std::string& why);
  ~ChdImage() override;

  size_t readAt(uint64_t offset, std::byte* out, size_t n) override;
  uint64_t size() const override { return size_; }
  std::string damage() const override;

  // True for a CD image (frames and tracks), false for plain sectors.
  bool isCd() const { return cd_; }

  struct Handle;

 private:
  explicit ChdImage(std::unique_ptr<ImageBytes> file);
  bool describe(Handle& first, std::string& why);
  bool readCdTracks(Handle& first, std::string& why);
  std::unique_ptr<Handle> takeHandle();
  void giveBack(std::unique_ptr<Handle> handle);
  const std::byte* hunk(Handle& handle, uint32_t index);
  size_t readRange(uint64_t offset, std::byte* out, size_t n);
  size_t readFrames(Handle& handle, uint64_t offset, std::byte* out, size_t n);
  size_t readPlain(Handle& handle, uint64_t offset, std::byte* out, size_t n);
  void noteDamage(const std::string& what);

  std::unique_ptr<ImageBytes> file_;
  uint32_t hunkBytes_ = 0;
  uint32_t hunkCount_ = 0;
  uint64_t size_ = 0;
  // CD images: where the data track's first sector lies and how its frames hold data.
  bool cd_ = false;
  uint64_t firstFrame_ = 0;   // frame index in the image of the track's sector 0
  uint64_t frames_ = 0;       // the data track's sectors
  uint32_t dataOffset_ = 0;   // where the 2048 bytes of user data lie in a frame...
  bool rawFrames_ = false;    // ...unless the frames are raw sectors, whose header says

  mutable std::mutex mutex_;  // guards idle_ and damage_
  std::vector<std::unique_ptr<Handle>> idle_;
  std::string damage_;
};

}  // namespace setup
