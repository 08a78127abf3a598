// Unpacking a downloaded mod archive (zip, 7z, tar with gzip, xz, zstd or
// bzip2, rar where the library reads it) into a folder, safely: nothing lands
// outside that folder, special files are skipped, and an archive that unpacks
// to far more than any mod (a "bomb") is stopped with a clear reason.
// Caveat: the archive is outside text; every name in it is checked here.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace launcher {

// Far above any real mod: the largest we know hold a few GiB of textures in
// some thousands of files, packed at most some tens to one.
struct ArchiveLimits {
  uint64_t maxTotalBytes = 16ull << 30;  // everything unpacked
  uint64_t maxEntries = 100000;          // every entry, folders and empty files too
  uint64_t maxRatio = 200;               // unpacked bytes per byte of the archive...
  uint64_t ratioFloorBytes = 64ull << 20;  // ...judged once this much is unpacked
};

// What a running unpack shares with the frame loop. The worker writes the
// counters and the current name, the frame loop reads them and may set
// `cancel`; the name is guarded by its mutex, the rest are atomics.
struct ArchiveProgress {
  std::atomic<bool> cancel{false};
  std::atomic<uint64_t> archiveBytesRead{0};
  std::atomic<uint64_t> archiveBytes{0};
  std::atomic<uint64_t> entries{0};
  // Called by the worker at most every 100 ms as it goes (the frame loop's
  // wake); may be null.
  void (*onProgress)() = nullptr;

  void setCurrent(const std::string& name);
  std::string current() const;

 private:
  mutable std::mutex mutex_;
  std::string current_;
};

struct UnpackResult {
  bool ok = false;
  bool cancelled = false;
  std::string error;                 // why nothing was installed; empty when ok
  std::vector<std::string> notes;    // entries left out, one line per reason ("2 entries ... (first: ../x)")
  std::vector<std::string> files;    // relative paths of the regular files and links written
  std::vector<std::string> folders;  // relative paths of the folders made (the archive's own and implied ones)
};

// Unpacks the archive into `dest` (which must exist and be empty). Entries
// with an absolute name or one climbing out with "..", links leading outside
// `dest` and hard links to anything not unpacked before are left out and
// noted; device files, FIFOs and sockets are skipped and noted. Folders in
// `dest` are opened without following links, so no entry can be written
// through a link. On failure or cancel `dest` may hold a part: the caller
// removes it.
UnpackResult unpackArchive(const std::filesystem::path& archive, const std::filesystem::path& dest,
                           const ArchiveLimits& limits, ArchiveProgress& progress);

// Whether the file name looks like an archive we read (.zip, .7z, .rar,
// .tar, .tar.gz/.tgz, .tar.xz/.txz, .tar.zst, .tar.bz2/.tbz2), letter case
// aside: the Install mod browser offers these.
bool looksLikeModArchive(const std::filesystem::path& file);

// The file name without its archive suffix: "Better HUD.tar.gz" gives
// "Better HUD".
std::string archiveStem(const std::filesystem::path& file);

}  // namespace launcher
