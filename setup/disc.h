// The disc as qln_setup sees it: an ordered list of entries (files and folders) and
// the source their bytes come from, either an image file or an extracted disc folder.
// The image is read at explicit offsets through ImageBytes, so the same reader runs
// over an open file and over a byte buffer (the fuzzer and the tests use the latter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace setup {

// One run of bytes of a file in the image.
struct DiscExtent {
  uint64_t offset = 0;  // byte offset in the image
  uint64_t size = 0;    // length in bytes
};

// One file or folder of the disc.
struct DiscEntry {
  std::string relativePath;  // parts joined with "/", no leading or trailing "/"
  bool isFolder = false;
  uint64_t offset = 0;  // image: first byte of the data; folder source: 0
  uint64_t size = 0;    // image: recorded data length (folders too); folder source: file size, 0 for folders
  std::filesystem::path sourcePath;  // folder source: the entry's full path; image: empty
  // Image only: the parts of a file recorded in several extents, in order, when there
  // is more than one; offset and size then name the first part and the total length.
  std::vector<DiscExtent> extents;
};

// Random-access bytes of a disc image.
class ImageBytes {
 public:
  virtual ~ImageBytes() = default;
  // Reads up to n bytes at offset into out; returns how many were read (fewer only at
  // the end of the image or on a read error).
  virtual size_t readAt(uint64_t offset, std::byte* out, size_t n) = 0;
  // Total length when known, else UINT64_MAX.
  virtual uint64_t size() const = 0;
  // The open file behind the bytes, or -1 when they live in memory or are decoded
  // from another form (the copier then reads them through readAt).
  virtual int fd() const { return -1; }
  // What is wrong with the image's content when a read came back short because of it
  // (a damaged hunk of a CHD, a sector that holds no data); empty when nothing was
  // found wrong, so a short read means the file is cut short. Safe to call from any
  // thread.
  virtual std::string damage() const { return {}; }
};

// An image file opened for reading; owns its descriptor.
class FileImage final : public ImageBytes {
 public:
  // Opens path read-only; returns null when it cannot be opened. A FIFO is opened
  // without waiting for a writer, and then fails on the first read.
  static std::unique_ptr<FileImage> open(const std::filesystem::path& path);
  ~FileImage() override;
  FileImage(const FileImage&) = delete;
  FileImage& operator=(const FileImage&) = delete;

  size_t readAt(uint64_t offset, std::byte* out, size_t n) override;
  uint64_t size() const override { return size_; }
  int fd() const override { return fd_; }

 private:
  FileImage(int fd, uint64_t size) : fd_(fd), size_(size) {}
  int fd_ = -1;
  uint64_t size_ = UINT64_MAX;
};

// An image held in memory; the bytes must outlive it.
class MemoryImage final : public ImageBytes {
 public:
  explicit MemoryImage(std::span<const std::byte> bytes) : bytes_(bytes) {}
  size_t readAt(uint64_t offset, std::byte* out, size_t n) override;
  uint64_t size() const override { return bytes_.size(); }

 private:
  std::span<const std::byte> bytes_;
};

// The form a disc was read in.
enum class DiscForm { Folder, Iso, RawSectors, CueSheet, Chd, Drive };

// How a form is named in qln_setup's messages ("CHD", "ISO image", ...).
const char* discFormName(DiscForm form);

// Where the bytes of the entries come from. For an image it holds the open image
// (as 2048-byte sectors, whatever the form of the file); for a folder it holds
// nothing, since each file is opened by its source path.
struct DiscSource {
  std::unique_ptr<ImageBytes> image;  // null for a folder source
  DiscForm form = DiscForm::Folder;
  bool isImage() const { return image != nullptr; }
  // The image's damage() (empty for a folder).
  std::string damage() const { return image ? image->damage() : std::string(); }
};

// The bytes of one file entry, ready to be read from its first byte to its last.
struct EntryData {
  ImageBytes* bytes = nullptr;         // the image, or ownFile for a folder source
  std::unique_ptr<FileImage> ownFile;  // folder source: the entry's file, opened once
  std::vector<DiscExtent> pieces;      // where the entry's bytes lie in *bytes, in order
};

// Prepares the reading of a file entry: for a folder source it opens the source path.
// Returns false when that file cannot be opened.
bool openEntryData(const DiscSource& source, const DiscEntry& entry, EntryData& data);

// Reads n bytes of the entry starting at its byte position pos into out. Returns
// false when fewer than n bytes came back (the image or the file is cut short).
bool readEntryBytes(EntryData& data, uint64_t pos, std::byte* out, size_t n);

// Finds where the entry's byte position pos lies: the offset in *data.bytes and how
// many bytes from there belong to the entry without a gap. Returns false when pos is
// at or past the end of the pieces.
bool locateEntryBytes(const EntryData& data, uint64_t pos, uint64_t& offset, uint64_t& contiguous);

}  // namespace setup
