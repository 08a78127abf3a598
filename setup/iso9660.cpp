// The ISO 9660 image reader.
//
// Layout of what we read. The image is a run of 2048-byte logical sectors. Sectors 0
// to 15 are the system area and are not looked at. Sector 16 (byte 32768) holds the
// primary volume descriptor: type byte 1, the identifier "CD001", and among its fields
// the logical block size (byte 128) and the root directory record (byte 156). Every
// number we use is recorded twice, little-endian then big-endian; we read the
// little-endian half.
//
// A directory is an extent of whole sectors filled with directory records. A record
// starts with its own length; it never crosses a sector boundary, so a sector's tail
// may be zero bytes that only pad it out. Each record gives the extent (first sector)
// and data length of what it names, a flags byte (folder, multi-extent) and the name.
// The first two records of every directory name the directory itself and its parent
// with the one-byte names 0 and 1. File names carry a version suffix (";1") and a
// name without extension ends in a dot ("README."); both are removed.
//
// Every length and position is checked against the bytes actually read before use, so
// a damaged or hostile image can make the listing fail but never read outside them.
// The directories read for one image add up to at most about twice its length, so
// such an image cannot keep the walk going for long either.
#include "setup/iso9660.h"
#include "base/translate.h"

#include <set>
#include <string>
#include <string_view>

namespace setup {

namespace {

// ---------------------------------------------------------------------------
// On-disc constants
// ---------------------------------------------------------------------------

constexpr uint64_t kSectorSize = 2048;
constexpr uint64_t kDescriptorOffset = 16 * kSectorSize;

// Primary volume descriptor fields (byte offsets inside the descriptor).
constexpr size_t kPvdType = 0;              // 1 for the primary volume descriptor
constexpr size_t kPvdIdentifier = 1;        // "CD001", five bytes
constexpr size_t kPvdLogicalBlockSize = 128;  // 16-bit
constexpr size_t kPvdRootRecord = 156;      // the root directory record

// Directory record fields (byte offsets inside one record).
constexpr size_t kRecLength = 0;       // length of the whole record
constexpr size_t kRecExtent = 2;       // 32-bit first sector of the data
constexpr size_t kRecDataLength = 10;  // 32-bit data length in bytes
constexpr size_t kRecFlags = 25;       // file flags
constexpr size_t kRecNameLength = 32;  // length of the name
constexpr size_t kRecName = 33;        // first byte of the name
constexpr size_t kRecMinLength = 34;   // fixed part plus a one-byte name

constexpr uint8_t kFlagFolder = 0x02;
constexpr uint8_t kFlagMultiExtent = 0x80;  // more records of this file follow

// ---------------------------------------------------------------------------
// Little-endian helpers
// ---------------------------------------------------------------------------

uint8_t byteAt(const std::byte* p, size_t at) { return static_cast<uint8_t>(p[at]); }

uint16_t le16(const std::byte* p, size_t at) {
  return static_cast<uint16_t>(byteAt(p, at) | (byteAt(p, at + 1) << 8));
}

uint32_t le32(const std::byte* p, size_t at) {
  return static_cast<uint32_t>(byteAt(p, at)) | (static_cast<uint32_t>(byteAt(p, at + 1)) << 8) |
         (static_cast<uint32_t>(byteAt(p, at + 2)) << 16) | (static_cast<uint32_t>(byteAt(p, at + 3)) << 24);
}

// ---------------------------------------------------------------------------
// Directory walk
// ---------------------------------------------------------------------------

struct Walk {
  ImageBytes& bytes;
  std::vector<DiscEntry>& entries;
  std::set<uint32_t> walkedExtents;  // directory extents already walked (loop guard)
  uint64_t budgetLeft = 0;           // directory bytes this image may still have us read
};

// The directory bytes one image may have us read in all (see kDirectoryBudgetSlack).
// An image of unknown length gets the budget of one just long enough for a single
// directory of the largest size.
uint64_t directoryBudget(uint64_t imageSize) {
  const uint64_t size = imageSize == UINT64_MAX ? kMaxDirectoryExtent : imageSize;
  if (size > (UINT64_MAX - kDirectoryBudgetSlack) / 2) return UINT64_MAX;
  return 2 * size + kDirectoryBudgetSlack;
}

// Turns a recorded name into the entry's name; returns false when the name could leave
// the game folder or holds control bytes.
bool cleanName(std::string_view recorded, std::string& name) {
  const size_t semicolon = recorded.find(';');
  if (semicolon != std::string_view::npos) recorded = recorded.substr(0, semicolon);
  if (!recorded.empty() && recorded.back() == '.') recorded.remove_suffix(1);
  // "." and ".." would climb out of the folder once joined to the game folder.
  if (recorded.empty() || recorded == "." || recorded == "..") return false;
  for (char c : recorded) {
    const auto b = static_cast<unsigned char>(c);
    // Control bytes, and the separators of any file system the files may land on.
    if (b < 32 || c == '/' || c == ':' || c == '\\') return false;
  }
  name.assign(recorded);
  return true;
}

bool walkDirectory(Walk& walk, uint32_t extent, uint32_t length, const std::string& prefix, int depth);

// Handles the record at rec (already bounds-checked against its length n). pending is
// the index of a file whose multi-extent chain expects this record as its next part.
bool takeRecord(Walk& walk, const std::byte* rec, const std::string& prefix, int depth, size_t& pending) {
  const uint8_t nameLength = byteAt(rec, kRecNameLength);
  // The directory's own record and its parent's carry the one-byte names 0 and 1.
  if (nameLength == 1 && byteAt(rec, kRecName) <= 1) return true;
  std::string name;
  const std::string_view recorded(reinterpret_cast<const char*>(rec + kRecName), nameLength);
  if (!cleanName(recorded, name)) return false;

  const uint8_t flags = byteAt(rec, kRecFlags);
  DiscEntry entry;
  entry.relativePath = prefix.empty() ? name : prefix + "/" + name;
  entry.isFolder = (flags & kFlagFolder) != 0;
  entry.offset = static_cast<uint64_t>(le32(rec, kRecExtent)) * kSectorSize;
  entry.size = le32(rec, kRecDataLength);

  if (pending != SIZE_MAX) {
    // A multi-extent file continues with a file record of the same name; anything else
    // means the chain is broken and the file cannot be read whole.
    DiscEntry& head = walk.entries[pending];
    if (entry.isFolder || entry.relativePath != head.relativePath) return false;
    head.extents.push_back({entry.offset, entry.size});
    head.size += entry.size;
    if ((flags & kFlagMultiExtent) == 0) pending = SIZE_MAX;
    return true;
  }
  if (!entry.isFolder && (flags & kFlagMultiExtent) != 0) {
    // Its later parts join this entry, so the file is copied whole under one path.
    entry.extents.push_back({entry.offset, entry.size});
    pending = walk.entries.size();
  }
  walk.entries.push_back(entry);
  if (!entry.isFolder) return true;
  return walkDirectory(walk, le32(rec, kRecExtent), le32(rec, kRecDataLength), entry.relativePath, depth + 1);
}

bool walkRecords(Walk& walk, const std::byte* dir, uint32_t length, const std::string& prefix, int depth) {
  size_t pending = SIZE_MAX;
  uint32_t p = 0;
  while (p < length) {
    const uint8_t n = byteAt(dir, p + kRecLength);
    if (n == 0) {
      // The rest of this sector is padding; records go on in the next one.
      p = static_cast<uint32_t>((p / kSectorSize + 1) * kSectorSize);
      continue;
    }
    // A record shorter than the fixed part cannot hold a name.
    if (n < kRecMinLength) return false;
    // The record must lie inside the extent we read.
    if (static_cast<uint64_t>(p) + n > length) return false;
    const std::byte* rec = dir + p;
    p += n;
    // The name must lie inside the record.
    if (n < kRecName + byteAt(rec, kRecNameLength)) return false;
    if (!takeRecord(walk, rec, prefix, depth, pending)) return false;
  }
  // A multi-extent chain may not end with the directory.
  return pending == SIZE_MAX;
}

bool walkDirectory(Walk& walk, uint32_t extent, uint32_t length, const std::string& prefix, int depth) {
  if (depth > kMaxFolderDepth) return false;
  if (length > kMaxDirectoryExtent) return false;
  if (length == 0) return true;
  // A directory recorded twice (a folder pointing back at an ancestor or sharing
  // another's extent) would be walked over and over; real images never do that.
  if (!walk.walkedExtents.insert(extent).second) return false;
  const uint64_t start = static_cast<uint64_t>(extent) * kSectorSize;
  // Don't allocate for an extent that lies past the end of a known-length image.
  const uint64_t imageSize = walk.bytes.size();
  if (imageSize != UINT64_MAX && (start > imageSize || imageSize - start < length)) return false;
  // All directories together stay within the image's budget: overlapping extents with
  // different first sectors pass the loop guard but may not be read over and over.
  if (length > walk.budgetLeft) return false;
  walk.budgetLeft -= length;
  std::vector<std::byte> dir(length);
  if (walk.bytes.readAt(start, dir.data(), length) != length) return false;
  return walkRecords(walk, dir.data(), length, prefix, depth);
}

}  // namespace

// ---------------------------------------------------------------------------
// Public entry points
// ---------------------------------------------------------------------------

bool listImageBytes(ImageBytes& bytes, std::vector<DiscEntry>& entries, std::string* why) {
  entries.clear();
  const auto refuse = [why](const std::string& sentence) {
    if (why) *why = sentence;
    return false;
  };
  std::byte pvd[kSectorSize];
  // The whole descriptor sector must be there.
  if (bytes.readAt(kDescriptorOffset, pvd, kSectorSize) != kSectorSize || byteAt(pvd, kPvdType) != 1 ||
      std::string_view(reinterpret_cast<const char*>(pvd + kPvdIdentifier), 5) != "CD001") {
    return refuse(tr("It is neither an ISO 9660 image, a CHD, a cue sheet nor a raw image of 2352-byte sectors."));
  }
  // Only 2048-byte logical blocks.
  if (le16(pvd, kPvdLogicalBlockSize) != kSectorSize) {
    return refuse(trf("Its ISO 9660 volume has %u-byte blocks, not 2048-byte ones.",
                      static_cast<unsigned>(le16(pvd, kPvdLogicalBlockSize))));
  }

  const std::byte* root = pvd + kPvdRootRecord;
  Walk walk{bytes, entries, {}, directoryBudget(bytes.size())};
  if (!walkDirectory(walk, le32(root, kRecExtent), le32(root, kRecDataLength), "", 0)) {
    entries.clear();
    return refuse(tr("Its ISO 9660 folders are damaged, or name files that would land outside the game folder."));

  }
  return true;
}

bool listDiscImage(const std::filesystem::path& path, DiscSource& source, std::vector<DiscEntry>& entries) {
  entries.clear();
  std::unique_ptr<FileImage> image = FileImage::open(path);
  if (!image) return false;
  if (!listImageBytes(*image, entries)) return false;
  source.image = std::move(image);
  return true;
}

}  // namespace setup
