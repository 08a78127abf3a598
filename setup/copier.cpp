// The copier. Two worker threads copy files ahead of one another, each into its own
// "<target>.part", while the calling thread commits the entries strictly in list
// order: it writes each file's step line ("STEP Copying <path>") when the file's turn
// comes, then its progress lines chunk by chunk, renames each complete file and
// reports the first failure in the list. Whatever was copied ahead of a failure is
// removed again, so the game folder ends as a copy one file at a time would leave it.
//
// Data moves in chunks of kChunkSize: through the kernel with copy_file_range when the
// bytes come from a file, else (and for whatever the kernel leaves of a chunk) through
// one buffer per worker with pread and write. Either way a chunk that cannot be read
// whole fails before it counts, and a chunk whose write failed counts (so its progress
// line may come first) and then fails.
#include "setup/copier.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "base/io.h"
#include "setup/verify.h"
#include "base/translate.h"

namespace setup {

namespace {

// How far the workers may run ahead of the last committed entry. Enough to keep both
// busy across runs of small files; small enough that a failure has little to undo.
constexpr size_t kLookAhead = 64;

// ---------------------------------------------------------------------------
// Folders
// ---------------------------------------------------------------------------

// makeFolders, also noting every folder it made (outermost first) in made.
bool makeFoldersNoting(const std::filesystem::path& folder, std::string& reason, std::vector<std::string>* made) {
  if (folder.empty()) return true;
  struct stat st {};
  if (::mkdir(folder.c_str(), 0777) == 0) {
    if (made) made->push_back(folder.native());
    return true;
  }
  int error = errno;
  if (error == ENOENT && folder.has_relative_path() && folder.parent_path() != folder) {
    // A missing parent: make it, then try again.
    if (!makeFoldersNoting(folder.parent_path(), reason, made)) return false;
    if (::mkdir(folder.c_str(), 0777) == 0) {
      if (made) made->push_back(folder.native());
      return true;
    }
    error = errno;
  }
  if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  // A link that names nothing "exists" for mkdir; say what it is instead.
  std::error_code ec;
  if (error == EEXIST && std::filesystem::is_symlink(folder, ec) && !std::filesystem::exists(folder, ec)) {
    reason = trf("it is a link to %s, which does not exist", std::filesystem::read_symlink(folder, ec).c_str());
    return false;
  }
  reason = std::strerror(error);
  return false;
}

// ---------------------------------------------------------------------------
// Moving one chunk
// ---------------------------------------------------------------------------

enum class ChunkResult { Moved, ShortRead, WriteFailed };

// Errors that mean the kernel cannot copy between these two files at all.
bool kernelCopyUnsupported(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF ||
         error == ETXTBSY || error == EPERM;
}

// What one worker owns: its buffer for the read-and-write path, made on first use.
struct Worker {
  std::unique_ptr<std::byte[]> buffer;
};

// Lets the kernel move as much of the chunk as it will; returns the bytes moved. Any
// shortfall (end of the source, a write error) is left to the buffer path, which then
// tells a short read from a failed write exactly as it does on its own.
size_t kernelChunk(std::atomic<bool>& kernelCopy, EntryData& data, uint64_t pos, size_t length, int out) {
  size_t moved = 0;
  while (moved < length) {
    uint64_t offset = 0;
    uint64_t contiguous = 0;
    if (!locateEntryBytes(data, pos + moved, offset, contiguous)) break;
    const size_t step = static_cast<size_t>(std::min<uint64_t>(length - moved, contiguous));
    loff_t in = static_cast<loff_t>(offset);
    const ssize_t n = ::copy_file_range(data.bytes->fd(), &in, out, nullptr, step, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && kernelCopyUnsupported(errno)) kernelCopy = false;
    if (n <= 0) break;
    moved += static_cast<size_t>(n);
  }
  return moved;
}

ChunkResult moveChunk(Worker& worker, std::atomic<bool>& kernelCopy, EntryData& data, uint64_t pos,
                      size_t length, int out) {
  size_t moved = 0;
  if (kernelCopy && data.bytes->fd() >= 0) moved = kernelChunk(kernelCopy, data, pos, length, out);
  if (moved == length) return ChunkResult::Moved;
  if (!worker.buffer) worker.buffer.reset(new std::byte[kChunkSize]);
  const size_t rest = length - moved;
  errno = 0;  // a read that merely comes back short leaves it 0
  if (!readEntryBytes(data, pos + moved, worker.buffer.get(), rest)) return ChunkResult::ShortRead;
  if (!writeAll(out, worker.buffer.get(), rest)) return ChunkResult::WriteFailed;
  return ChunkResult::Moved;
}

size_t chunkLength(const DiscEntry& entry, uint64_t chunk) {
  return static_cast<size_t>(std::min<uint64_t>(kChunkSize, entry.size - chunk * kChunkSize));
}

// Creates the temporary file anew. Whatever already has its name (a file left by an
// interrupted run, a link the player or another program put there) is removed first
// and never written through: with O_EXCL and O_NOFOLLOW the open makes a new file or
// fails. A folder of that name cannot be removed, and the second open fails on it.
// The file is made with no more permission than mode allows (the umask applies too).
int createPartFile(const std::string& part, mode_t mode) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(part.c_str(), kFlags, mode);
  if (fd < 0 && errno == EEXIST) {
    if (::unlink(part.c_str()) != 0) return -1;  // errno says why it stays (a folder)
    fd = ::open(part.c_str(), kFlags, mode);
  }
  return fd;
}

// The permissions of a copy: read and write as the umask allows, but never more than
// the source file has, so a file only its owner may read stays so. Files from an
// image have no permissions of their own.
mode_t copyMode(const EntryData& data) {
  struct stat st {};
  if (!data.ownFile || ::fstat(data.ownFile->fd(), &st) != 0) return 0666;
  return st.st_mode & 0666;
}

// The extra line after a failed copy: the system's reason, or what a short read means.
std::string failureDetail(int error, bool fromImage) {
  if (error != 0) return trf("The system said: %s.", std::strerror(error));
  return fromImage ? tr("The disc image could not be read to the end of this file.")
                   : tr("The file is shorter than when the disc folder was read.");
}

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------

// How an entry's copy went, as a worker leaves it for the committing thread.
enum class Outcome {
  Pending,       // not claimed yet, or still being copied
  FolderMade,    // a folder entry, made or found
  FolderFailed,  // a folder entry that could not be made (reason says why)
  Copied,        // the .part file is complete and closed
  OpenFailed,    // the .part file could not be created
  CopyFailed,    // the source could not be opened, a chunk was short, or closing failed
  WriteFailed,   // a chunk was read whole but not written: it counts, then fails
};

struct EntryState {
  Outcome outcome = Outcome::Pending;
  uint64_t chunksMoved = 0;            // whole chunks moved so far
  bool partMade = false;               // a .part file of ours is there
  dev_t partDevice = 0;                // which file it is: only that one is renamed or removed
  ino_t partInode = 0;
  std::string reason;                  // FolderFailed: the system's text; a failed file: the detail line
  std::vector<std::string> madeFolders;  // folders made while claiming this entry
};

// Whether the file under `part` is still the one a worker created for the entry.
bool isOurPart(const std::string& part, const EntryState& state) {
  struct stat st {};
  return ::lstat(part.c_str(), &st) == 0 && st.st_dev == state.partDevice && st.st_ino == state.partInode;
}

void removeOurPart(const std::string& part, const EntryState& state) {
  if (isOurPart(part, state)) ::unlink(part.c_str());
}

// One copy of a list of entries. The claim counters, the window and every EntryState
// are guarded by mutex_; a worker copies an entry's bytes without it and takes it
// only to publish a chunk or an outcome.
class CopyRun {
 public:
  CopyRun(const std::vector<DiscEntry>& entries, const DiscSource& source, const std::filesystem::path& gameFolder,
          const SetupStreams& streams, const CopyOptions& options);
  bool run();

 private:
  std::filesystem::path targetOf(size_t index) const { return gameFolder_ / entries_[index].relativePath; }
  void work();
  void claimNext(std::unique_lock<std::mutex>& lock, Worker& worker, uint64_t* counted = nullptr);
  void noteFolder(const std::string& path);
  void copyFile(size_t index, Worker& worker, uint64_t* counted);
  void publish(size_t index, Outcome outcome, bool partMade, std::string reason = {});
  bool commit(size_t index);
  void countChunk(uint64_t length);
  void undoAhead(size_t failed);

  const std::vector<DiscEntry>& entries_;
  const DiscSource& source_;
  const std::filesystem::path gameFolder_;
  const SetupStreams& streams_;
  std::atomic<bool> kernelCopy_;
  const unsigned workers_;

  // Committing thread only.
  uint64_t total_ = 0;
  uint64_t done_ = 0;
  int lastPercent_ = -1;  // none written yet, so the first chunk always writes a line
  Worker ownWorker_;      // for copying on this thread when no worker thread started
  bool inline_ = false;

  std::mutex mutex_;
  std::condition_variable claimable_;     // workers wait here for the window to move
  std::condition_variable entryChanged_;  // the committing thread waits here
  size_t next_ = 0;       // the next entry to claim
  size_t committed_ = 0;  // entries committed so far
  size_t limit_ = 0;      // no claims at or past this (a failure was seen before it)
  size_t window_ = 1;     // entries that may be claimed ahead of committed_
  bool stop_ = false;
  std::vector<EntryState> states_;
  std::string lastFolder_;  // the last folder made or found, so the files that follow
                            // it need no mkdir each
  std::map<std::pair<dev_t, ino_t>, std::string> folderIds_;
};

// True when two entries would write the same name, or one entry's temporary file is
// another's name: letters compared without case, for file systems that ignore it.
// Such a list is copied one entry at a time, in order, as the names then interact.
bool namesInteract(const std::vector<DiscEntry>& entries) {
  auto fold = [](std::string s) {
    for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return s;
  };
  std::unordered_set<std::string> names;
  for (const DiscEntry& entry : entries) {
    if (!names.insert(fold(entry.relativePath)).second) return true;
  }
  for (const DiscEntry& entry : entries) {
    if (!entry.isFolder && names.count(fold(entry.relativePath + ".part")) != 0) return true;
  }
  return false;
}

CopyRun::CopyRun(const std::vector<DiscEntry>& entries, const DiscSource& source,
                 const std::filesystem::path& gameFolder, const SetupStreams& streams, const CopyOptions& options)
    : entries_(entries),
      source_(source),
      gameFolder_(gameFolder),
      streams_(streams),
      kernelCopy_(options.kernelCopy),
      workers_(options.workers),
      total_(totalSize(entries)),
      limit_(entries.size()),
      window_(options.workers > 1 && !namesInteract(entries) ? kLookAhead : 1),
      states_(entries.size()) {}

bool CopyRun::run() {
  {
    // The game folder is known by its identity before any entry is claimed, so a
    // folder of the disc that turns out to be the game folder under another name (a
    // link such as DATA -> .) ends copying ahead before any file in it is claimed.
    // It is noted under the name the files at its top give their folder ("game/"
    // becomes "game"), so that name is not taken for a second one.
    std::lock_guard<std::mutex> lock(mutex_);
    noteFolder((gameFolder_ / "x").parent_path().native());
  }
  std::vector<std::thread> threads;
  // With room for only one entry at a time, handing each to a thread would only add
  // a wait per entry.
  const unsigned workers = window_ > 1 ? workers_ : 0;
  for (unsigned i = 0; i < workers; ++i) {
    try {
      threads.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // copy with the workers there are
    }
  }
  // Without a worker thread this thread copies each entry just before committing it.
  inline_ = threads.empty();
  size_t failed = entries_.size();
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!commit(i)) {
      failed = i;
      break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  claimable_.notify_all();
  for (std::thread& thread : threads) thread.join();
  if (failed == entries_.size()) return true;
  undoAhead(failed);
  return false;
}

void CopyRun::work() {
  Worker worker;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    claimable_.wait(lock, [this] { return stop_ || next_ >= limit_ || next_ < committed_ + window_; });
    if (stop_ || next_ >= limit_) return;
    claimNext(lock, worker);
  }
}

// Claims the next entry, with mutex_ held. Folders are made right here, so they come
// into being in list order and before any file in them is opened; a file is then
// copied with the lock let go. counted is set when the committing thread claims: it
// then counts each chunk itself as the chunk lands (see copyFile).
void CopyRun::claimNext(std::unique_lock<std::mutex>& lock, Worker& worker, uint64_t* counted) {
  const size_t index = next_++;
  const DiscEntry& entry = entries_[index];
  EntryState& state = states_[index];
  const std::filesystem::path target = targetOf(index);
  if (entry.isFolder) {
    if (makeFoldersNoting(target, state.reason, &state.madeFolders)) {
      lastFolder_ = target.native();
      noteFolder(lastFolder_);
      state.outcome = Outcome::FolderMade;
    } else {
      state.outcome = Outcome::FolderFailed;
      limit_ = std::min(limit_, index + 1);
    }
    entryChanged_.notify_all();
    return;
  }
  const std::filesystem::path parent = target.parent_path();
  if (parent.native() != lastFolder_) {
    std::string ignored;
    if (makeFoldersNoting(parent, ignored, &state.madeFolders)) {  // else the open fails
      lastFolder_ = parent.native();
      noteFolder(lastFolder_);
    }
  }
  lock.unlock();
  copyFile(index, worker, counted);
  lock.lock();
}

// Two names for one folder (a link the player made inside the game folder, or a file
// system that ignores case) would let two workers write one file. From the first such
// folder on, entries are copied one at a time. Called with mutex_ held.
void CopyRun::noteFolder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;
  const auto [it, added] = folderIds_.emplace(std::make_pair(st.st_dev, st.st_ino), path);
  if (!added && it->second != path) window_ = 1;
}

// Copies one file into its .part file and publishes each chunk as it lands. Runs
// without mutex_. On the committing thread (counted set) it also counts each chunk
// right away, so progress lines come chunk by chunk there too, not once the file is
// complete; counted then says how many chunks are counted.
void CopyRun::copyFile(size_t index, Worker& worker, uint64_t* counted) {
  const DiscEntry& entry = entries_[index];
  const std::string part = targetOf(index).string() + ".part";
  // The source is opened first: its permissions bound the copy's from the start.
  EntryData data;
  if (!openEntryData(source_, entry, data)) {
    publish(index, Outcome::CopyFailed, false, failureDetail(errno, false));
    return;
  }
  const int out = createPartFile(part, copyMode(data));
  if (out < 0) {
    publish(index, Outcome::OpenFailed, false, failureDetail(errno, false));
    return;
  }
  struct stat made {};
  ::fstat(out, &made);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    states_[index].partDevice = made.st_dev;
    states_[index].partInode = made.st_ino;
  }
  Outcome outcome = Outcome::Copied;
  std::string reason;
  for (uint64_t pos = 0; outcome == Outcome::Copied && pos < entry.size;) {
    const size_t length = static_cast<size_t>(std::min<uint64_t>(kChunkSize, entry.size - pos));
    const ChunkResult result = moveChunk(worker, kernelCopy_, data, pos, length, out);
    if (result != ChunkResult::Moved) reason = failureDetail(errno, source_.isImage());
    if (result == ChunkResult::ShortRead) outcome = Outcome::CopyFailed;
    if (result == ChunkResult::WriteFailed) outcome = Outcome::WriteFailed;
    if (result != ChunkResult::Moved) break;
    bool stopped = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++states_[index].chunksMoved;
      stopped = stop_;
    }
    entryChanged_.notify_all();
    if (counted) {
      countChunk(length);
      ++*counted;
    }
    // An earlier entry failed: this copy will never be committed.
    if (stopped) outcome = Outcome::CopyFailed;
    pos += length;
  }
  // close reports write errors the file system kept until now.
  if (::close(out) != 0 && outcome == Outcome::Copied) {
    outcome = Outcome::CopyFailed;
    reason = failureDetail(errno, false);
  }
  publish(index, outcome, true, std::move(reason));
}

void CopyRun::publish(size_t index, Outcome outcome, bool partMade, std::string reason) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    EntryState& state = states_[index];
    state.outcome = outcome;
    state.partMade = partMade;
    if (!reason.empty()) state.reason = std::move(reason);
    // Nothing after a failed entry can be committed, so nothing after it is claimed.
    if (outcome != Outcome::Copied) limit_ = std::min(limit_, index + 1);
  }
  entryChanged_.notify_all();
}

// Waits for the entry's chunks and outcome, writing progress lines as chunks land,
// then renames a complete file or reports the failure. False on a failure.
bool CopyRun::commit(size_t index) {
  const DiscEntry& entry = entries_[index];
  EntryState& state = states_[index];
  // The file's turn has come (a worker may have begun it already): its step line goes
  // out before its first progress line, and before the next file's step line.
  if (!entry.isFolder) reportStep(streams_, "Copying " + entry.relativePath);
  std::unique_lock<std::mutex> lock(mutex_);
  uint64_t counted = 0;
  if (inline_) claimNext(lock, ownWorker_, &counted);
  Outcome outcome = Outcome::Pending;
  for (;;) {
    entryChanged_.wait(lock, [&] { return state.chunksMoved > counted || state.outcome != Outcome::Pending; });
    const uint64_t moved = state.chunksMoved;
    outcome = state.outcome;
    lock.unlock();  // a slow reader of the progress lines holds up no worker
    for (; counted < moved; ++counted) countChunk(chunkLength(entry, counted));
    if (outcome != Outcome::Pending) break;
    lock.lock();
  }
  // The outcome is final: no worker touches this entry's state again.
  const std::filesystem::path target = targetOf(index);
  const std::string part = target.string() + ".part";
  switch (outcome) {
    case Outcome::Pending:
    case Outcome::FolderMade:
      break;
    case Outcome::FolderFailed:
      // TRANSLATORS: %1$s is a folder, %2$s why it could not be made.
      reportError(streams_, trf("Could not create %s: %s\n", target.c_str(), state.reason.c_str()));
      return false;
    case Outcome::OpenFailed:
      reportError(streams_, trf("Could not write %s\n", target.c_str()));
      reportDetail(streams_, state.reason);
      return false;
    case Outcome::WriteFailed:
      countChunk(chunkLength(entry, counted));
      [[fallthrough]];
    case Outcome::CopyFailed:
      reportError(streams_, trf("Copying %s failed (disc image truncated or disk full?)\n", entry.relativePath.c_str()));
      // A damaged image says what is wrong with it on its own line (the caller
      // writes it); the system's reason would only repeat the short read.
      if (source_.damage().empty()) reportDetail(streams_, state.reason);
      removeOurPart(part, state);
      return false;
    case Outcome::Copied:
      // Only the file we wrote is put in place: a .part that another program
      // replaced meanwhile may be anything, cut short or not ours.
      if (!isOurPart(part, state)) {
        reportError(streams_, trf("Could not write %s: its temporary file was replaced by another program while we "
                                  "copied it\n",
                                  target.c_str()));
        return false;
      }
      if (::rename(part.c_str(), target.c_str()) != 0) {
        // The complete .part file stays beside the target.
        reportError(streams_, trf("Could not write %s: %s\n", target.c_str(), std::strerror(errno)));

        return false;
      }
      break;
  }
  lock.lock();
  committed_ = index + 1;
  lock.unlock();
  claimable_.notify_all();
  return true;
}

void CopyRun::countChunk(uint64_t length) {
  done_ += length;
  // 128-bit product: bytes done times 100 cannot overflow whatever the sizes claim.
  const int percent =
      total_ == 0 ? 100 : static_cast<int>(static_cast<unsigned __int128>(done_) * 100 / total_);
  if (percent == lastPercent_) return;
  reportProgress(streams_, percent);
  lastPercent_ = percent;
}

// Removes what the workers made for entries after the failed one: their .part files,
// then the folders made while claiming them, innermost first. Runs after the workers
// have ended.
void CopyRun::undoAhead(size_t failed) {
  for (size_t j = std::min(next_, entries_.size()); j > failed + 1; --j) {
    const EntryState& state = states_[j - 1];
    if (state.partMade) removeOurPart(targetOf(j - 1).string() + ".part", state);
    for (auto it = state.madeFolders.rbegin(); it != state.madeFolders.rend(); ++it) ::rmdir(it->c_str());
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Public entry points
// ---------------------------------------------------------------------------

FolderLock FolderLock::take(const std::filesystem::path& folder) {
  FolderLock lock;
  lock.fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock.fd_ < 0) {
    lock.reason_ = std::strerror(errno);
    return lock;
  }
  if (::flock(lock.fd_, LOCK_EX | LOCK_NB) == 0) {
    lock.state_ = State::Held;
    return lock;
  }
  lock.state_ = errno == EWOULDBLOCK ? State::Busy : State::Failed;
  lock.reason_ = std::strerror(errno);
  ::close(lock.fd_);
  lock.fd_ = -1;
  return lock;
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), state_(std::exchange(other.state_, State::Failed)),
      reason_(std::move(other.reason_)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    state_ = std::exchange(other.state_, State::Failed);
    reason_ = std::move(other.reason_);
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor lets go of the lock
}

bool makeFolders(const std::filesystem::path& folder, std::string& reason) {
  return makeFoldersNoting(folder, reason, nullptr);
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
  CopyRun run(entries, source, gameFolder, streams, options);
  return run.run();
}

}  // namespace setup
