// Reading the user data of raw CD sectors.
//
// A raw sector: 12 bytes of sync pattern (00, ten FF, 00), a 4-byte header whose last
// byte is the mode, then for mode 1 the 2048 bytes of user data at byte 16; for mode 2
// an 8-byte subheader (the submode byte, at 18 and again at 22, has bit 5 set for form
// 2) and, in form 1, the 2048 bytes of user data at byte 24. Error detection and
// correction codes fill the rest; we read past them.
#include "setup/raw_sectors.h"
#include "base/translate.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace setup {

namespace {

constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr size_t kModeByte = 15;
constexpr size_t kSubmodeByte = 18;
constexpr uint8_t kSubmodeForm2 = 0x20;
constexpr size_t kMode1Data = 16;
constexpr size_t kMode2Data = 24;

// Sectors read at once; a copy's chunk of 4 MiB is 2048 of them.
constexpr size_t kSectorsPerRead = 2048;

}  // namespace

bool startsWithSyncPattern(std::span<const std::byte> bytes) {
  return bytes.size() >= sizeof kSync && std::memcmp(bytes.data(), kSync, sizeof kSync) == 0;
}

int rawSectorDataOffset(std::span<const std::byte, kRawSectorSize> sector, std::string& why) {
  if (!startsWithSyncPattern(sector)) {
    why = tr("it has no sync pattern (an audio sector, or not a CD image)");
    return -1;
  }
  const auto mode = static_cast<uint8_t>(sector[kModeByte]);
  if (mode == 1) return static_cast<int>(kMode1Data);
  if (mode == 2) {
    if ((static_cast<uint8_t>(sector[kSubmodeByte]) & kSubmodeForm2) != 0) {
      why = tr("it is a mode 2 form 2 sector, which holds no 2048-byte user data");
      return -1;
    }
    return static_cast<int>(kMode2Data);
  }
  why = trf("its mode is %u, not 1 or 2", static_cast<unsigned>(mode));
  return -1;
}

// ---------------------------------------------------------------------------
// RawSectorImage
// ---------------------------------------------------------------------------

RawSectorImage::RawSectorImage(std::unique_ptr<ImageBytes> file, uint64_t trackStart)
    : file_(std::move(file)), trackStart_(trackStart) {
  const uint64_t fileSize = file_->size();
  if (fileSize == UINT64_MAX) {
    size_ = UINT64_MAX;
  } else if (fileSize > trackStart_) {
    size_ = (fileSize - trackStart_) / kRawSectorSize * kUserDataSize;
  }
}

size_t RawSectorImage::readAt(uint64_t offset, std::byte* out, size_t n) {
  if (offset >= size_ || n == 0) return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
  // One buffer per thread: the copier's workers read at the same time.
  thread_local std::vector<std::byte> raw;
  size_t done = 0;
  while (done < n) {
    const uint64_t first = (offset + done) / kUserDataSize;
    const size_t skip = static_cast<size_t>((offset + done) % kUserDataSize);
    const size_t want = n - done;
    const size_t sectors = std::min<size_t>(kSectorsPerRead, (skip + want + kUserDataSize - 1) / kUserDataSize);
    raw.resize(sectors * kRawSectorSize);
    const size_t got = file_->readAt(trackStart_ + first * kRawSectorSize, raw.data(), raw.size()) / kRawSectorSize;
    for (size_t i = 0; i < got && done < n; ++i) {
      std::string why;
      const std::span<const std::byte, kRawSectorSize> sector(raw.data() + i * kRawSectorSize, kRawSectorSize);
      const int data = rawSectorDataOffset(sector, why);
      if (data < 0) {
        noteDamage(first + i, why);
        return done;
      }
      const size_t from = i == 0 ? skip : 0;
      const size_t take = std::min<size_t>(kUserDataSize - from, n - done);
      std::memcpy(out + done, sector.data() + data + from, take);
      done += take;
    }
    if (got < sectors) break;  // the file ends early
  }
  return done;
}

void RawSectorImage::noteDamage(uint64_t sector, const std::string& why) {
  std::lock_guard<std::mutex> lock(damageMutex_);
  if (damage_.empty()) {
    // TRANSLATORS: %1$llu is the sector's number, %2$s why it is not readable.
    damage_ = trf("Sector %llu of the data track is not readable: %s.", static_cast<unsigned long long>(sector),
                  why.c_str());
  }

}

std::string RawSectorImage::damage() const {
  std::lock_guard<std::mutex> lock(damageMutex_);
  return damage_;
}

// ---------------------------------------------------------------------------
// OffsetImage
// ---------------------------------------------------------------------------

OffsetImage::OffsetImage(std::unique_ptr<ImageBytes> file, uint64_t start) : file_(std::move(file)), start_(start) {
  const uint64_t fileSize = file_->size();
  size_ = fileSize == UINT64_MAX ? UINT64_MAX : (fileSize > start_ ? fileSize - start_ : 0);
}

size_t OffsetImage::readAt(uint64_t offset, std::byte* out, size_t n) {
  if (offset >= size_) return 0;
  if (offset > UINT64_MAX - start_) return 0;
  return file_->readAt(start_ + offset, out, static_cast<size_t>(std::min<uint64_t>(n, size_ - offset)));
}

}  // namespace setup
