// Copying the disc's entries into the game folder. Every file is written as a new
// "<target>.part" (anything of that name is removed first, never written through) and
// renamed when complete. The normal output gets a step line ("STEP Copying <path>")
// as each file's turn comes, in list order, and a progress line ("PROGRESS n") each
// time the whole percentage of copied bytes changes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "setup/disc.h"
#include "setup/report.h"

namespace setup {

struct CopyOptions {
  // Let the kernel move the bytes (copy_file_range) when the data comes from a file;
  // chunks, progress lines and failures stay the same. Tests turn it off to run the
  // plain read-and-write path over the same files.
  bool kernelCopy = true;
  // Threads that copy files ahead of the one committing them in list order. One
  // copies strictly one entry after another.
  unsigned workers = 2;
};

// One copy into a game folder at a time: a lock (flock) held on the folder itself
// for as long as the value lives. The kernel lets go of it when the process ends,
// however it ends, so a copy that was killed never blocks the next one.
class FolderLock {
 public:
  enum class State {
    Held,    // the lock is ours
    Busy,    // another process holds it: another copy into the same folder runs
    Failed,  // the folder could not be opened (reason says why); nothing is held
  };

  // Takes the lock on an existing folder without waiting.
  static FolderLock take(const std::filesystem::path& folder);

  FolderLock() = default;
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  State state() const { return state_; }
  const std::string& reason() const { return reason_; }

 private:
  int fd_ = -1;
  State state_ = State::Failed;
  std::string reason_;
};

// Creates folder with any missing parents; an existing folder is fine. On failure
// returns false with the operating system's text for the error in reason.
bool makeFolders(const std::filesystem::path& folder, std::string& reason);

// The sum of the entries' sizes, folders included (the percentage's 100 %).
uint64_t totalSize(const std::vector<DiscEntry>& entries);

// Copies every entry into gameFolder; step lines, progress lines, renames and the
// failure come in list order. Stops at the first failure after writing its message to
// streams.err; files before it stay, and nothing after it is left (files copied ahead
// are removed).
bool copyDiscEntries(const std::vector<DiscEntry>& entries, const DiscSource& source,
                     const std::filesystem::path& gameFolder, const SetupStreams& streams,
                     CopyOptions options = {});

}  // namespace setup
