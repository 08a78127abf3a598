// The copier. Data moves in chunks of kChunkSize: through the kernel with
// copy_file_range when the bytes come from a file, else (and for whatever the kernel
// leaves of a chunk) through one buffer with pread and write. Either way a chunk that
// cannot be read whole fails before it counts, and a chunk whose write failed counts
// (so its progress line may come first) and then fails.
#include "copier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "build_update/progress_line.h"
#include "verify.h"

namespace setup {

namespace {

// ---------------------------------------------------------------------------
// Run state
// ---------------------------------------------------------------------------

struct CopyRun {
  const SetupStreams& streams;
  uint64_t total = 0;
  uint64_t done = 0;
  int lastPercent = -1;  // none written yet, so the first chunk always writes a line
  bool kernelCopy = true;
  std::unique_ptr<std::byte[]> buffer;  // made on first use; one for the whole run
  std::string lastFolder;               // the last folder made or found, so the files
                                        // that follow it need no mkdir each
};

enum class ChunkResult { Moved, ShortRead, WriteFailed };

void countChunk(CopyRun& run, uint64_t length) {
  run.done += length;
  // 128-bit product: bytes done times 100 cannot overflow whatever the sizes claim.
  const int percent =
      run.total == 0 ? 100 : static_cast<int>(static_cast<unsigned __int128>(run.done) * 100 / run.total);
  if (percent == run.lastPercent) return;
  progress::writeProgressLine(run.streams.out, percent);
  run.lastPercent = percent;
}

bool writeAll(int fd, const std::byte* data, size_t n) {
  while (n > 0) {
    const ssize_t wrote = ::write(fd, data, n);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    n -= static_cast<size_t>(wrote);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Moving one chunk
// ---------------------------------------------------------------------------

// Errors that mean the kernel cannot copy between these two files at all.
bool kernelCopyUnsupported(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF ||
         error == ETXTBSY || error == EPERM;
}

// Lets the kernel move as much of the chunk as it will; returns the bytes moved. Any
// shortfall (end of the source, a write error) is left to the buffer path, which then
// tells a short read from a failed write exactly as it does on its own.
size_t kernelChunk(CopyRun& run, EntryData& data, uint64_t pos, size_t length, int out) {
  size_t moved = 0;
  while (moved < length) {
    uint64_t offset = 0;
    uint64_t contiguous = 0;
    if (!locateEntryBytes(data, pos + moved, offset, contiguous)) break;
    const size_t step = static_cast<size_t>(std::min<uint64_t>(length - moved, contiguous));
    loff_t in = static_cast<loff_t>(offset);
    const ssize_t n = ::copy_file_range(data.bytes->fd(), &in, out, nullptr, step, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && kernelCopyUnsupported(errno)) run.kernelCopy = false;
    if (n <= 0) break;
    moved += static_cast<size_t>(n);
  }
  return moved;
}

ChunkResult moveChunk(CopyRun& run, EntryData& data, uint64_t pos, size_t length, int out) {
  size_t moved = 0;
  if (run.kernelCopy && data.bytes->fd() >= 0) moved = kernelChunk(run, data, pos, length, out);
  if (moved == length) return ChunkResult::Moved;
  if (!run.buffer) run.buffer.reset(new std::byte[kChunkSize]);
  const size_t rest = length - moved;
  if (!readEntryBytes(data, pos + moved, run.buffer.get(), rest)) return ChunkResult::ShortRead;
  if (!writeAll(out, run.buffer.get(), rest)) return ChunkResult::WriteFailed;
  return ChunkResult::Moved;
}

// ---------------------------------------------------------------------------
// Entries
// ---------------------------------------------------------------------------

// Fills the open temporary file with the entry's bytes; false when a chunk failed.
bool fillFile(CopyRun& run, const DiscSource& source, const DiscEntry& entry, int out) {
  EntryData data;
  if (!openEntryData(source, entry, data)) return false;
  for (uint64_t pos = 0; pos < entry.size;) {
    const size_t length = static_cast<size_t>(std::min<uint64_t>(kChunkSize, entry.size - pos));
    const ChunkResult result = moveChunk(run, data, pos, length, out);
    if (result == ChunkResult::ShortRead) return false;
    countChunk(run, length);
    if (result == ChunkResult::WriteFailed) return false;
    pos += length;
  }
  return true;
}

bool copyFile(CopyRun& run, const DiscSource& source, const DiscEntry& entry, const std::filesystem::path& target) {
  const std::filesystem::path parent = target.parent_path();
  if (parent.native() != run.lastFolder) {
    std::string ignored;
    if (makeFolders(parent, ignored)) run.lastFolder = parent.native();  // else the open below fails
  }
  const std::string part = target.string() + ".part";
  int out = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    reportError(run.streams, "Could not write " + target.string() + "\n");
    return false;
  }
  bool ok = fillFile(run, source, entry, out);
  // close reports write errors the file system kept until now.
  if (::close(out) != 0) ok = false;
  if (!ok) {
    reportError(run.streams, "Copying " + entry.relativePath + " failed (disc image truncated or disk full?)\n");
    ::unlink(part.c_str());
    return false;
  }
  if (::rename(part.c_str(), target.c_str()) != 0) {
    reportError(run.streams, "Could not write " + target.string() + ": " + std::strerror(errno) + "\n");
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public entry points
// ---------------------------------------------------------------------------

bool makeFolders(const std::filesystem::path& folder, std::string& reason) {
  if (folder.empty()) return true;
  struct stat st {};
  if (::mkdir(folder.c_str(), 0777) == 0) return true;
  int error = errno;
  if (error == ENOENT && folder.has_relative_path() && folder.parent_path() != folder) {
    // A missing parent: make it, then try again.
    if (!makeFolders(folder.parent_path(), reason)) return false;
    if (::mkdir(folder.c_str(), 0777) == 0) return true;
    error = errno;
  }
  if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  reason = std::strerror(error);
  return false;
}

uint64_t totalSize(const std::vector<DiscEntry>& entries) {
  uint64_t total = 0;
  // Saturates rather than wraps, so a hostile image's sizes cannot push a percentage
  // past 100.
  for (const DiscEntry& entry : entries) total = entry.size > UINT64_MAX - total ? UINT64_MAX : total + entry.size;
  return total;
}

bool copyDiscEntries(const std::vector<DiscEntry>& entries, const DiscSource& source,
                     const std::filesystem::path& gameFolder, const SetupStreams& streams, CopyOptions options) {
  CopyRun run{streams, totalSize(entries), 0, -1, options.kernelCopy, nullptr, {}};
  for (const DiscEntry& entry : entries) {
    const std::filesystem::path target = gameFolder / entry.relativePath;
    if (entry.isFolder) {
      std::string reason;
      if (!makeFolders(target, reason)) {
        reportError(streams, "Could not create " + target.string() + ": " + reason + "\n");
        return false;
      }
      run.lastFolder = target.native();
      continue;
    }
    if (!copyFile(run, source, entry, target)) return false;
  }
  return true;
}

}  // namespace setup
