// Reading disc bytes: the image file and memory backends, and an entry's bytes
// across its pieces.
#include "setup/disc.h"
#include "base/translate.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace setup {

const char* discFormName(DiscForm form) {
  switch (form) {
    case DiscForm::Folder: return N_("disc folder");
    case DiscForm::Iso: return N_("ISO image");
    case DiscForm::RawSectors: return N_("raw image of 2352-byte sectors");
    case DiscForm::CueSheet: return N_("cue sheet and its raw image");
    case DiscForm::Chd: return "CHD";
    case DiscForm::Drive: return N_("disc drive");
  }
  return N_("image");

}

// ---------------------------------------------------------------------------
// Image backends
// ---------------------------------------------------------------------------

std::unique_ptr<FileImage> FileImage::open(const std::filesystem::path& path) {
  // O_NONBLOCK keeps a FIFO given as the disc from blocking the open; it changes
  // nothing for regular files and block devices.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  // lseek also gives the length of a block device, where st_size is 0.
  const off_t end = ::lseek(fd, 0, SEEK_END);
  const uint64_t size = end >= 0 ? static_cast<uint64_t>(end) : UINT64_MAX;
  return std::unique_ptr<FileImage>(new FileImage(fd, size));
}

FileImage::~FileImage() {
  if (fd_ >= 0) ::close(fd_);
}

size_t FileImage::readAt(uint64_t offset, std::byte* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    const uint64_t at = offset + done;
    if (at > static_cast<uint64_t>(INT64_MAX)) break;
    const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

size_t MemoryImage::readAt(uint64_t offset, std::byte* out, size_t n) {
  if (offset >= bytes_.size() || n == 0) return 0;  // a read of nothing may come with no buffer
  const size_t count = static_cast<size_t>(std::min<uint64_t>(n, bytes_.size() - offset));
  std::memcpy(out, bytes_.data() + offset, count);
  return count;
}

// ---------------------------------------------------------------------------
// Entry bytes
// ---------------------------------------------------------------------------

bool openEntryData(const DiscSource& source, const DiscEntry& entry, EntryData& data) {
  data = EntryData{};
  if (source.isImage()) {
    data.bytes = source.image.get();
    if (entry.extents.empty()) {
      data.pieces.push_back({entry.offset, entry.size});
    } else {
      data.pieces = entry.extents;
    }
    return true;
  }
  data.ownFile = FileImage::open(entry.sourcePath);
  if (!data.ownFile) return false;
  data.bytes = data.ownFile.get();
  data.pieces.push_back({0, entry.size});
  return true;
}

bool locateEntryBytes(const EntryData& data, uint64_t pos, uint64_t& offset, uint64_t& contiguous) {
  for (const DiscExtent& piece : data.pieces) {
    if (pos < piece.size) {
      offset = piece.offset + pos;
      contiguous = piece.size - pos;
      return true;
    }
    pos -= piece.size;
  }
  return false;
}

bool readEntryBytes(EntryData& data, uint64_t pos, std::byte* out, size_t n) {
  // One read per piece touched; a chunk crosses a piece boundary only in a file
  // recorded in several extents.
  while (n > 0) {
    uint64_t offset = 0;
    uint64_t contiguous = 0;
    if (!locateEntryBytes(data, pos, offset, contiguous)) return false;
    const size_t step = static_cast<size_t>(std::min<uint64_t>(n, contiguous));
    if (data.bytes->readAt(offset, out, step) != step) return false;
    pos += step;
    out += step;
    n -= step;
  }
  return true;
}

}  // namespace setup
