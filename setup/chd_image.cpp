// Reading CHD images.
//
// The version 5 header (all numbers big-endian): the tag "MComprHD" (8 bytes), its
// length (124) and version (5), four codec tags, the logical size in bytes (64-bit),
// the offsets of the hunk map and of the first metadata entry (64-bit each), the
// bytes per hunk and per unit (32-bit each), then three SHA-1 digests, the last of
// which names a parent image when it is not zero. We check these ourselves before
// libchdr reads the file, so a header that lies about its sizes is refused with its
// own sentence instead of steering an allocation.
//
// A CD image's hunks hold whole frames of 2448 bytes; its tracks are metadata
// entries "TRACK:1 TYPE:MODE1_RAW SUBTYPE:NONE FRAMES:1234 PREGAP:0 ...", each track
// padded to a multiple of four frames. We read the first data track.
#include "setup/chd_image.h"

#include <libchdr/chd.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>

#include "setup/raw_sectors.h"
#include "base/translate.h"

namespace setup {

namespace {

constexpr size_t kHeaderLength = 124;
constexpr uint32_t kFrameBytes = 2448;  // 2352 bytes of sector and 96 of subcode
constexpr uint64_t kTrackPadding = 4;   // each track's frames are padded to a multiple of this
constexpr uint32_t kMaxTracks = 99;

uint32_t be32(const std::byte* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
uint64_t be64(const std::byte* p) { return (static_cast<uint64_t>(be32(p)) << 32) | be32(p + 4); }

// One CD track type: where a frame holds its 2048 bytes of user data, or raw
// sectors whose own header says.
struct TrackType {
  const char* name;
  int dataOffset;  // -1: not a data track we read
  bool raw;
};

constexpr TrackType kTrackTypes[] = {
    {"MODE1", 0, false},         {"MODE1/2048", 0, false},     {"MODE1_RAW", 0, true},
    {"MODE1/2352", 0, true},     {"MODE2_FORM1", 0, false},    {"MODE2/2048", 0, false},
    {"MODE2_RAW", 0, true},      {"MODE2/2352", 0, true},      {"MODE2", 8, false},
    {"MODE2/2336", 8, false},    {"MODE2_FORM_MIX", 8, false}, {"MODE2_FORM2", -1, false},
    {"MODE2/2324", -1, false},   {"AUDIO", -1, false},
};

// The value of "KEY:value" in a track's metadata text, or empty.
std::string_view metaValue(std::string_view text, std::string_view key) {
  size_t at = 0;
  while ((at = text.find(key, at)) != std::string_view::npos) {
    if ((at == 0 || text[at - 1] == ' ') && at + key.size() < text.size() && text[at + key.size()] == ':') {
      std::string_view value = text.substr(at + key.size() + 1);
      return value.substr(0, value.find_first_of(" \0", 0, 2));
    }
    at += key.size();
  }
  return {};
}

bool metaNumber(std::string_view text, std::string_view key, uint64_t& out) {
  const std::string_view value = metaValue(text, key);
  if (value.empty() || value.size() > 9) return false;
  out = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

// libchdr reads the file through these, each handle at its own position.
struct HandleFile {
  ImageBytes* bytes = nullptr;
  uint64_t position = 0;
};

uint64_t fileSize(void* argp) {
  const uint64_t size = static_cast<HandleFile*>(argp)->bytes->size();
  return size == UINT64_MAX ? static_cast<uint64_t>(-1) : size;
}

size_t fileRead(void* buffer, size_t size, size_t count, void* argp) {
  auto* file = static_cast<HandleFile*>(argp);
  if (size == 0 || count > SIZE_MAX / size) return 0;
  const size_t got = file->bytes->readAt(file->position, static_cast<std::byte*>(buffer), size * count);
  file->position += got;
  return got / size;
}

int fileClose(void*) { return 0; }  // the HandleFile belongs to its Handle

int fileSeek(void* argp, int64_t offset, int whence) {
  auto* file = static_cast<HandleFile*>(argp);
  int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<int64_t>(file->position);
  if (whence == SEEK_END) base = static_cast<int64_t>(fileSize(argp));
  // Both sides kept within int64_t: a damaged metadata chain may ask for
  // INT64_MIN, whose negation has no value.
  if (base < 0 || (offset < 0 ? offset < -base : base > INT64_MAX - offset)) return -1;
  file->position = static_cast<uint64_t>(base + offset);
  return 0;
}

constexpr core_file_callbacks kCallbacks = {fileSize, fileRead, fileClose, fileSeek};

// The header checks: a sentence for the player when one fails, else empty.
std::string checkHeader(ImageBytes& file) {
  std::byte h[kHeaderLength];
  if (file.readAt(0, h, sizeof h) != sizeof h) return tr("The CHD file is too short to hold its header.");
  const uint32_t version = be32(h + 12);
  if (version != 5) {
    return trf("This CHD is version %u; qln_setup reads version 5 (chdman copy writes one from an older CHD).",
               static_cast<unsigned>(version));
  }
  if (be32(h + 8) != kHeaderLength) return tr("The CHD header is damaged: its length is wrong.");
  const uint64_t logical = be64(h + 32);
  const uint64_t mapOffset = be64(h + 40);
  const uint64_t metaOffset = be64(h + 48);
  const uint32_t hunkBytes = be32(h + 56);
  const uint32_t unitBytes = be32(h + 60);
  const uint64_t size = file.size();
  if (hunkBytes == 0 || hunkBytes > kMaxChdHunkBytes || unitBytes == 0 || hunkBytes % unitBytes != 0) {
    return trf("The CHD header is damaged: its hunk size %u or unit size %u is impossible.",
               static_cast<unsigned>(hunkBytes), static_cast<unsigned>(unitBytes));
  }
  if (logical == 0 || logical > kMaxChdLogicalBytes || (logical + hunkBytes - 1) / hunkBytes > kMaxChdHunks) {
    return trf("The CHD header is damaged: it claims %llu bytes of disc.", static_cast<unsigned long long>(logical));
  }
  if (mapOffset < kHeaderLength || mapOffset >= size || metaOffset >= size) {
    return tr("The CHD header is damaged: its map or metadata lies outside the file (is the file cut short?).");
  }
  for (size_t i = 104; i < 124; ++i) {
    if (h[i] != std::byte{0}) return tr("This CHD holds only the changes to a parent CHD, which qln_setup does not read.");
  }
  // A compressed image's map starts with a 16-byte header whose bytes 12 to 14 give
  // the bit widths of a hunk's length, of a reference to another hunk and of one to a
  // parent. libchdr reads fields of those widths into 32 bits, so a wider one would
  // have it shift by a negative amount.
  if (be32(h + 16) != 0) {
    std::byte map[16];
    if (file.readAt(mapOffset, map, sizeof map) != sizeof map) {
      return tr("The CHD file is cut short: its hunk map cannot be read.");
    }
    for (size_t i = 12; i <= 14; ++i) {
      if (static_cast<uint8_t>(map[i]) > 32) return tr("The CHD is damaged: its hunk map's header is impossible.");
    }
  }
  return {};
}

std::string chdErrorSentence(chd_error error) {
  switch (error) {
    case CHDERR_OUT_OF_MEMORY: return tr("There was not enough memory to open the CHD.");
    case CHDERR_READ_ERROR: return tr("The CHD file is cut short: its hunk map cannot be read.");
    case CHDERR_DECOMPRESSION_ERROR: return tr("The CHD is damaged: its hunk map fails its checksum.");
    case CHDERR_UNSUPPORTED_FORMAT: return tr("The CHD uses a compression qln_setup does not know.");
    case CHDERR_REQUIRES_PARENT: return tr("This CHD holds only the changes to a parent CHD, which qln_setup does not read.");
    // TRANSLATORS: %s is libchdr's own English name of the error.
    default: return trf("The CHD is damaged: %s.", chd_error_string(error));
  }
}

}  // namespace

// One libchdr handle with its file position and the last hunk it decoded.
struct ChdImage::Handle {
  HandleFile file;
  chd_file* chd = nullptr;
  std::vector<std::byte> hunk;
  int64_t hunkIndex = -1;  // the hunk in `hunk`, or -1
  ~Handle() {
    if (chd) chd_close(chd);
  }
};

namespace {

// Opens a libchdr handle over bytes; null with the error in error on failure.
std::unique_ptr<ChdImage::Handle> openHandle(ImageBytes& bytes, chd_error& error) {
  auto handle = std::make_unique<ChdImage::Handle>();
  handle->file.bytes = &bytes;
  error = chd_open_core_file_callbacks(&kCallbacks, &handle->file, CHD_OPEN_READ, nullptr, &handle->chd);
  if (error != CHDERR_NONE) {
    handle->chd = nullptr;
    return nullptr;
  }
  return handle;
}

}  // namespace

// ---------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------

std::unique_ptr<ChdImage> ChdImage::open(std::unique_ptr<ImageBytes> file, std::string& why) {
  why = checkHeader(*file);
  if (!why.empty()) return nullptr;
  std::unique_ptr<ChdImage> image(new ChdImage(std::move(file)));
  chd_error error = CHDERR_NONE;
  std::unique_ptr<Handle> first = openHandle(*image->file_, error);
  if (!first) {
    why = chdErrorSentence(error);
    return nullptr;
  }
  if (!image->describe(*first, why)) return nullptr;
  image->giveBack(std::move(first));
  return image;
}

ChdImage::ChdImage(std::unique_ptr<ImageBytes> file) : file_(std::move(file)) {}

ChdImage::~ChdImage() { idle_.clear(); }

bool ChdImage::describe(Handle& first, std::string& why) {
  const chd_header* header = chd_get_header(first.chd);
  hunkBytes_ = header->hunkbytes;
  hunkCount_ = header->totalhunks;
  // Our own checks held these already; libchdr's reading of them must agree.
  if (hunkBytes_ == 0 || hunkBytes_ > kMaxChdHunkBytes || hunkCount_ == 0 ||
      static_cast<uint64_t>(hunkCount_) * hunkBytes_ < header->logicalbytes) {
    why = tr("The CHD header is damaged: its hunks do not cover the disc it claims.");
    return false;
  }
  uint32_t length = 0;
  char probe[256] = {};
  if (chd_get_metadata(first.chd, CDROM_TRACK_METADATA2_TAG, 0, probe, sizeof probe - 1, &length, nullptr, nullptr) ==
          CHDERR_NONE ||
      chd_get_metadata(first.chd, CDROM_TRACK_METADATA_TAG, 0, probe, sizeof probe - 1, &length, nullptr, nullptr) ==
          CHDERR_NONE) {
    return readCdTracks(first, why);
  }
  if (chd_get_metadata(first.chd, CDROM_OLD_METADATA_TAG, 0, probe, sizeof probe - 1, &length, nullptr, nullptr) ==
          CHDERR_NONE ||
      chd_get_metadata(first.chd, GDROM_TRACK_METADATA_TAG, 0, probe, sizeof probe - 1, &length, nullptr, nullptr) ==
          CHDERR_NONE) {
    why = tr("This CHD holds a CD in an old or GD-ROM layout that qln_setup does not read.");
    return false;
  }
  // Plain sectors: the logical bytes are the disc.
  size_ = header->logicalbytes;
  return true;
}

bool ChdImage::readCdTracks(Handle& first, std::string& why) {
  if (hunkBytes_ % kFrameBytes != 0) {
    why = trf("The CHD header is damaged: its hunks of %u bytes hold no whole CD frames.",
              static_cast<unsigned>(hunkBytes_));
    return false;
  }
  const uint64_t totalFrames = static_cast<uint64_t>(hunkCount_) * (hunkBytes_ / kFrameBytes);
  char probe[8] = {};
  const uint32_t tag = chd_get_metadata(first.chd, CDROM_TRACK_METADATA2_TAG, 0, probe, sizeof probe, nullptr,
                                        nullptr, nullptr) == CHDERR_NONE
                           ? CDROM_TRACK_METADATA2_TAG
                           : CDROM_TRACK_METADATA_TAG;
  uint64_t trackStart = 0;  // frame where the current track begins in the image
  for (uint32_t index = 0; index < kMaxTracks; ++index) {
    char text[256] = {};
    uint32_t length = 0;
    if (chd_get_metadata(first.chd, tag, index, text, sizeof text - 1, &length, nullptr, nullptr) != CHDERR_NONE) {
      break;
    }
    const std::string_view meta(text, std::min<size_t>(length, sizeof text - 1));
    uint64_t frames = 0;
    uint64_t pregap = 0;
    const std::string_view type = metaValue(meta, "TYPE");
    if (!metaNumber(meta, "FRAMES", frames) || type.empty()) {
      why = tr("The CHD's track list is damaged.");
      return false;
    }
    // A pregap whose type starts with V is stored in the image before the track's
    // first sector; any other is not stored at all.
    const std::string_view pregapType = metaValue(meta, "PGTYPE");
    if (!pregapType.empty() && pregapType[0] == 'V' && !metaNumber(meta, "PREGAP", pregap)) pregap = 0;
    if (pregap > frames) pregap = frames;
    const TrackType* known = nullptr;
    for (const TrackType& t : kTrackTypes) {
      if (type == t.name) known = &t;
    }
    if (known && known->dataOffset >= 0) {
      firstFrame_ = trackStart + pregap;
      frames_ = frames - pregap;
      dataOffset_ = static_cast<uint32_t>(known->dataOffset);
      rawFrames_ = known->raw;
      if (firstFrame_ + frames_ > totalFrames) {
        why = tr("The CHD is damaged: its data track runs past its last hunk.");
        return false;
      }
      cd_ = true;
      size_ = frames_ * kUserDataSize;
      return true;
    }
    trackStart += (frames + kTrackPadding - 1) / kTrackPadding * kTrackPadding;
    if (trackStart > totalFrames) break;
  }
  why = tr("This CHD holds a CD without a data track that qln_setup reads.");
  return false;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

std::unique_ptr<ChdImage::Handle> ChdImage::takeHandle() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<Handle> handle = std::move(idle_.back());
      idle_.pop_back();
      return handle;
    }
  }
  chd_error error = CHDERR_NONE;
  std::unique_ptr<Handle> handle = openHandle(*file_, error);
  if (!handle) noteDamage(chdErrorSentence(error));
  return handle;
}

void ChdImage::giveBack(std::unique_ptr<Handle> handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  idle_.push_back(std::move(handle));
}

const std::byte* ChdImage::hunk(Handle& handle, uint32_t index) {
  if (handle.hunkIndex == index) return handle.hunk.data();
  handle.hunk.resize(hunkBytes_);
  handle.hunkIndex = -1;
  const chd_error error = chd_read(handle.chd, index, handle.hunk.data());
  if (error == CHDERR_NONE) {
    handle.hunkIndex = index;
    return handle.hunk.data();
  }
  if (error == CHDERR_READ_ERROR) {
    noteDamage(trf("The CHD file is cut short: hunk %u is not in it.", static_cast<unsigned>(index)));
  } else if (error == CHDERR_DECOMPRESSION_ERROR) {
    noteDamage(trf("The CHD is damaged: hunk %u fails its checksum or does not decompress.", static_cast<unsigned>(index)));
  } else {
    // TRANSLATORS: %1$u is the hunk's number, %2$s libchdr's own English name of the error.
    noteDamage(trf("The CHD is damaged: hunk %u cannot be read (%s).", static_cast<unsigned>(index),
                   chd_error_string(error)));
  }
  return nullptr;
}

size_t ChdImage::readPlain(Handle& handle, uint64_t offset, std::byte* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    const uint64_t at = offset + done;
    const std::byte* data = hunk(handle, static_cast<uint32_t>(at / hunkBytes_));
    if (!data) break;
    const size_t skip = static_cast<size_t>(at % hunkBytes_);
    const size_t take = std::min<size_t>(hunkBytes_ - skip, n - done);
    std::memcpy(out + done, data + skip, take);
    done += take;
  }
  return done;
}

size_t ChdImage::readFrames(Handle& handle, uint64_t offset, std::byte* out, size_t n) {
  const uint32_t framesPerHunk = hunkBytes_ / kFrameBytes;
  size_t done = 0;
  while (done < n) {
    const uint64_t sector = (offset + done) / kUserDataSize;
    const size_t skip = static_cast<size_t>((offset + done) % kUserDataSize);
    const uint64_t frame = firstFrame_ + sector;
    const std::byte* data = hunk(handle, static_cast<uint32_t>(frame / framesPerHunk));
    if (!data) break;
    const std::byte* framePtr = data + (frame % framesPerHunk) * kFrameBytes;
    size_t userData = dataOffset_;
    if (rawFrames_) {
      std::string why;
      const int at = rawSectorDataOffset(std::span<const std::byte, kRawSectorSize>(framePtr, kRawSectorSize), why);
      if (at < 0) {
        // TRANSLATORS: %1$llu is the sector's number, %2$s why it is not readable.
        noteDamage(trf("Sector %llu of the CHD's data track is not readable: %s.",
                       static_cast<unsigned long long>(sector), why.c_str()));

        break;
      }
      userData = static_cast<size_t>(at);
    }
    const size_t take = std::min<size_t>(kUserDataSize - skip, n - done);
    std::memcpy(out + done, framePtr + userData + skip, take);
    done += take;
  }
  return done;
}

size_t ChdImage::readRange(uint64_t offset, std::byte* out, size_t n) {
  std::unique_ptr<Handle> handle = takeHandle();
  if (!handle) return 0;
  const size_t done = cd_ ? readFrames(*handle, offset, out, n) : readPlain(*handle, offset, out, n);
  giveBack(std::move(handle));
  return done;
}

size_t ChdImage::readAt(uint64_t offset, std::byte* out, size_t n) {
  if (offset >= size_ || n == 0) return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
  if (n < kSplitReadBytes) return readRange(offset, out, n);
  // A large read (a copy's chunk) is decoded in two halves at once, on two handles,
  // so a single large file is decompressed on two cores too.
  const size_t half = n / 2 / kUserDataSize * kUserDataSize;
  size_t secondDone = 0;
  std::thread helper;
  try {
    helper = std::thread([&] { secondDone = readRange(offset + half, out + half, n - half); });
  } catch (const std::system_error&) {
    secondDone = readRange(offset + half, out + half, n - half);  // no thread to be had: one after the other
  }
  const size_t firstDone = readRange(offset, out, half);
  if (helper.joinable()) helper.join();
  return firstDone < half ? firstDone : half + secondDone;
}

void ChdImage::noteDamage(const std::string& what) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (damage_.empty()) damage_ = what;
}

std::string ChdImage::damage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return damage_;
}

}  // namespace setup
