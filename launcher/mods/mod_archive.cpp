// Safe unpacking of a mod archive with libarchive. Every entry name is cut
// into its parts and checked before anything is written; every folder on the
// way is opened relative to the one above it without following links, so the
// tree we write can only grow inside the destination, whatever order the
// archive's entries come in (a link to /etc followed by "link/passwd" finds
// "link" is no folder). Limits are checked on the bytes really written, not
// on the sizes the headers claim.
#include "mods/mod_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "base/text.h"
#include "base/translate.h"

namespace launcher {

namespace fs = std::filesystem;

void ArchiveProgress::setCurrent(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  current_ = name;
}

std::string ArchiveProgress::current() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return current_;
}

namespace {

// ---------------------------------------------------------------------------
// Names

constexpr size_t kReadBlock = 256 * 1024;

// The library's reason, which some failures leave unset.
std::string errorText(struct archive* a) {
  const char* text = archive_error_string(a);
  return text && *text ? text : tr("the archive is damaged");
}

std::vector<std::string> splitParts(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The parts of an entry's name, "." dropped, a backslash taken as a
// separator (archives made on Windows); false for an absolute name, one with
// "..", or one that names nothing.
bool entryParts(std::string name, std::vector<std::string>& parts) {
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  if (name.empty() || name[0] == '/') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // "C:..." from Windows
  parts.clear();
  for (std::string& p : splitParts(name)) {
    if (p == ".") continue;
    if (p == "..") return false;
    parts.push_back(std::move(p));
  }
  return !parts.empty();
}

std::string joinParts(const std::vector<std::string>& parts, size_t count) {
  std::string path;
  for (size_t i = 0; i < count && i < parts.size(); ++i) {
    if (i) path += '/';
    path += parts[i];
  }
  return path;
}

// A link's target stays inside the destination: relative, its ".." parts
// only at the start and fewer than the folders above the link, no ".." after
// a name. Since the link's own folder is a real folder we made, and every
// other link obeys the same rule, following any chain of them stays inside.
bool linkTargetInside(const std::string& target, size_t linkDepth) {
  if (target.empty() || target[0] == '/') return false;
  size_t ups = 0;
  bool sawName = false;
  for (const std::string& p : splitParts(target)) {
    if (p == ".") continue;
    if (p == "..") {
      if (sawName) return false;
      ++ups;
    } else {
      sawName = true;
    }
  }
  return ups < linkDepth;
}

// ---------------------------------------------------------------------------
// Notes on entries left out

struct Skipped {
  uint64_t count = 0;
  std::string first;
};

void addNote(std::vector<std::string>& notes, const Skipped& s, const char* what) {
  if (s.count == 0) return;
  // TRANSLATORS: %1$lu is a count of archive entries, %2$s what befell them ("left out: ..."), %3$s the first one.
  notes.push_back(trn("%lu entry %s (first: %s)", "%lu entries %s (first: %s)", static_cast<unsigned long>(s.count),
                      static_cast<unsigned long>(s.count), tr(what), s.first.c_str()));
}

void skip(Skipped& s, const std::string& name) {
  if (s.count++ == 0) s.first = name.size() > 120 ? name.substr(0, 120) + "..." : name;
}

// ---------------------------------------------------------------------------
// Writing below the destination

struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      if (fd >= 0) ::close(fd);
      fd = o.fd;
      o.fd = -1;
    }
    return *this;
  }
};

class Unpacker {
 public:
  Unpacker(const fs::path& dest, const ArchiveLimits& limits, ArchiveProgress& progress, uint64_t archiveBytes)
      : limits_(limits), progress_(progress), archiveBytes_(archiveBytes) {
    root_.fd = ::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }

  bool ready() const { return root_.fd >= 0; }
  UnpackResult& result() { return result_; }

  // One entry; false ends the unpack (result_.error says why).
  bool take(struct archive* a, struct archive_entry* e);
  void finish();

 private:
  Fd openFolder(const std::vector<std::string>& parts, size_t count, bool& throughLink);
  bool writeData(struct archive* a, int fd, const std::string& name);
  bool writeFile(struct archive* a, const std::vector<std::string>& parts, mode_t perm, const std::string& name,
                 int64_t declared);
  bool fail(const std::string& why);
  bool withinLimits(uint64_t total);
  void rememberFolders(const std::vector<std::string>& parts, size_t count);

  ArchiveLimits limits_;
  ArchiveProgress& progress_;
  uint64_t archiveBytes_;
  Fd root_;
  UnpackResult result_;
  uint64_t written_ = 0;
  uint64_t entries_ = 0;
  std::chrono::steady_clock::time_point lastNews_{};
  std::unordered_set<std::string> written_names_;
  std::unordered_set<std::string> folders_;
  Skipped outside_, linksOutside_, hardLinks_, special_, throughLinks_, unreadable_names_;
};

// The bytes unpacked so far (or about to be) against the limits.
bool Unpacker::withinLimits(uint64_t total) {
  if (total > limits_.maxTotalBytes) {
    return fail(trf("The archive unpacks to more than %llu GiB, far more than any mod; nothing was installed.",
                    static_cast<unsigned long long>(limits_.maxTotalBytes >> 30)));
  }
  if (total > limits_.ratioFloorBytes && total / std::max<uint64_t>(archiveBytes_, 1) > limits_.maxRatio) {
    return fail(trf("The archive unpacks to more than %llu times its own size, which no real mod does; nothing was "
                    "installed.",
                    static_cast<unsigned long long>(limits_.maxRatio)));
  }
  return true;
}

bool Unpacker::fail(const std::string& why) {
  result_.error = why;
  return false;
}

void Unpacker::rememberFolders(const std::vector<std::string>& parts, size_t count) {
  for (size_t i = 1; i <= count; ++i) {
    std::string path = joinParts(parts, i);
    if (folders_.insert(path).second) result_.folders.push_back(std::move(path));
  }
}

// The folder of the first `count` parts, made where missing; each part is
// opened without following a link. -1 (throughLink set when a part is a link
// or a file) when it cannot be had.
Fd Unpacker::openFolder(const std::vector<std::string>& parts, size_t count, bool& throughLink) {
  throughLink = false;
  Fd current(::dup(root_.fd));
  for (size_t i = 0; i < count && current.fd >= 0; ++i) {
    const char* name = parts[i].c_str();
    int fd = ::openat(current.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && ::mkdirat(current.fd, name, 0755) == 0) {
      fd = ::openat(current.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR || errno == EEXIST)) throughLink = true;
    current = Fd(fd);
  }
  if (current.fd >= 0) rememberFolders(parts, count);
  return current;
}

bool Unpacker::writeData(struct archive* a, int fd, const std::string& name) {
  std::unique_ptr<char[]> buffer(new char[kReadBlock]);
  for (;;) {
    if (progress_.cancel.load()) {
      result_.cancelled = true;
      return fail(tr("The install was cancelled."));
    }
    const la_ssize_t n = archive_read_data(a, buffer.get(), kReadBlock);
    if (n == 0) return true;
    if (n < 0) return fail(trf("The archive could not be read at %s: %s", name.c_str(), errorText(a).c_str()));
    written_ += static_cast<uint64_t>(n);
    if (!withinLimits(written_)) return false;
    for (la_ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(fd, buffer.get() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        if (errno == ENOSPC || errno == EDQUOT) {
          return fail(tr("The disk is full: there is not enough free space in the mods folder for this mod."));
        }
        return fail(trf("Could not write %s: %s", name.c_str(), std::strerror(errno)));
      }
      done += w;
    }
    progress_.archiveBytesRead.store(static_cast<uint64_t>(std::max<la_int64_t>(archive_filter_bytes(a, -1), 0)));
  }
}

bool Unpacker::writeFile(struct archive* a, const std::vector<std::string>& parts, mode_t perm,
                         const std::string& name, int64_t declared) {
  // A sparse entry brings few bytes of data for a large size: its size counts
  // before anything is written.
  const uint64_t size = declared > 0 ? static_cast<uint64_t>(declared) : 0;
  if (!withinLimits(written_ + size)) return false;
  bool throughLink = false;
  const Fd folder = openFolder(parts, parts.size() - 1, throughLink);
  if (folder.fd < 0) {
    if (throughLink) {
      skip(throughLinks_, name);
      return true;
    }
    return fail(trf("Could not make a folder for %s: %s", name.c_str(), std::strerror(errno)));
  }
  const char* leaf = parts.back().c_str();
  ::unlinkat(folder.fd, leaf, 0);  // a second entry of the same name replaces the first, never writes through it
  const Fd file(::openat(folder.fd, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         (perm & 0111) ? 0755 : 0644));
  if (file.fd < 0) {
    if (errno == ENOSPC || errno == EDQUOT) {
      return fail(tr("The disk is full: there is not enough free space in the mods folder for this mod."));
    }
    if (errno == EISDIR || errno == EEXIST) {
      skip(throughLinks_, name);
      return true;
    }
    return fail(trf("Could not write %s: %s", name.c_str(), std::strerror(errno)));
  }
  const uint64_t before = written_;
  if (!writeData(a, file.fd, name)) return false;
  if (written_ - before < size) {  // a hole at the end: the file gets its whole size
    if (::ftruncate(file.fd, static_cast<off_t>(size)) != 0) {
      return fail(trf("Could not write %s: %s", name.c_str(), std::strerror(errno)));
    }
    written_ = before + size;
  }
  const std::string path = joinParts(parts, parts.size());
  if (written_names_.insert(path).second) result_.files.push_back(path);
  return true;
}

bool Unpacker::take(struct archive* a, struct archive_entry* e) {
  if (++entries_ > limits_.maxEntries) {
    return fail(trf("The archive holds more than %llu entries, far more than any mod; nothing was installed.",
                    static_cast<unsigned long long>(limits_.maxEntries)));
  }
  progress_.entries.store(entries_);
  const auto now = std::chrono::steady_clock::now();
  if (progress_.onProgress && now - lastNews_ > std::chrono::milliseconds(100)) {
    lastNews_ = now;
    progress_.onProgress();
  }
  const char* raw = archive_entry_pathname(e);
  if (!raw) raw = archive_entry_pathname_utf8(e);
  if (!raw) {
    skip(unreadable_names_, "entry " + std::to_string(entries_));
    return true;
  }
  const std::string name = raw;
  progress_.setCurrent(name);
  std::vector<std::string> parts;
  if (!entryParts(name, parts)) {
    skip(outside_, name);
    return true;
  }
  const std::string path = joinParts(parts, parts.size());
  bool throughLink = false;

  if (const char* hard = archive_entry_hardlink(e)) {
    std::vector<std::string> targetParts;
    if (!entryParts(hard, targetParts) || !written_names_.count(joinParts(targetParts, targetParts.size()))) {
      skip(hardLinks_, name);
      return true;
    }
    const Fd folder = openFolder(parts, parts.size() - 1, throughLink);
    if (folder.fd < 0) {
      skip(throughLinks_, name);
      return true;
    }
    ::unlinkat(folder.fd, parts.back().c_str(), 0);
    if (::linkat(root_.fd, joinParts(targetParts, targetParts.size()).c_str(), folder.fd, parts.back().c_str(), 0) !=
        0) {
      skip(hardLinks_, name);
      return true;
    }
    if (written_names_.insert(path).second) result_.files.push_back(path);
    return true;
  }

  switch (archive_entry_filetype(e)) {
    case AE_IFDIR: {
      const Fd folder = openFolder(parts, parts.size(), throughLink);
      if (folder.fd < 0) skip(throughLinks_, name);
      return true;
    }
    case AE_IFLNK: {
      const char* target = archive_entry_symlink(e);
      if (!target || !linkTargetInside(target, parts.size())) {
        skip(linksOutside_, name + " -> " + (target ? target : ""));
        return true;
      }
      const Fd folder = openFolder(parts, parts.size() - 1, throughLink);
      if (folder.fd < 0) {
        skip(throughLinks_, name);
        return true;
      }
      ::unlinkat(folder.fd, parts.back().c_str(), 0);
      if (::symlinkat(target, folder.fd, parts.back().c_str()) != 0) {
        skip(throughLinks_, name);
        return true;
      }
      if (written_names_.insert(path).second) result_.files.push_back(path);
      return true;
    }
    case AE_IFREG:
    case 0:  // some formats give no type for a plain file
      return writeFile(a, parts, archive_entry_perm(e), name,
                       archive_entry_size_is_set(e) ? archive_entry_size(e) : 0);
    default:
      skip(special_, name);
      return true;
  }
}

void Unpacker::finish() {
  addNote(result_.notes, outside_, N_("left out: their names lead outside the mod folder"));
  addNote(result_.notes, linksOutside_, N_("left out: links that lead outside the mod folder"));
  addNote(result_.notes, hardLinks_, N_("left out: hard links to files outside the mod"));
  addNote(result_.notes, throughLinks_, N_("left out: they would be written through a link or over a folder"));
  addNote(result_.notes, special_, N_("skipped: device files, pipes or sockets"));
  addNote(result_.notes, unreadable_names_, N_("left out: names that could not be read"));
}

struct ArchiveDeleter {
  void operator()(struct archive* a) const { archive_read_free(a); }
};

}  // namespace

// ---------------------------------------------------------------------------
// Public functions

UnpackResult unpackArchive(const fs::path& archive, const fs::path& dest, const ArchiveLimits& limits,
                           ArchiveProgress& progress) {
  UnpackResult failed;
  struct stat st {};
  if (::stat(archive.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    // TRANSLATORS: %1$s is the archive's name, %2$s why.
    failed.error = trf("%s cannot be read: %s.", archive.filename().c_str(),
                       S_ISDIR(st.st_mode) ? tr("it is a folder") : std::strerror(errno));
    return failed;
  }
  progress.archiveBytes.store(static_cast<uint64_t>(st.st_size));
  Unpacker unpacker(dest, limits, progress, static_cast<uint64_t>(st.st_size));
  if (!unpacker.ready()) {
    failed.error = trf("The mods folder cannot be written: %s.", std::strerror(errno));
    return failed;
  }
  std::unique_ptr<struct archive, ArchiveDeleter> a(archive_read_new());
  archive_read_support_filter_all(a.get());
  archive_read_support_format_all(a.get());
  if (archive_read_open_filename(a.get(), archive.c_str(), 64 * 1024) != ARCHIVE_OK) {
    failed.error = trf("%s is not an archive the launcher can read (%s). Mods come as .zip, .7z, .rar or .tar archives.",
                       archive.filename().c_str(), errorText(a.get()).c_str());
    return failed;
  }
  for (;;) {
    struct archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      unpacker.result().error = trf("The archive could not be read: %s.", errorText(a.get()).c_str());
      return std::move(unpacker.result());
    }
    if (progress.cancel.load()) {
      unpacker.result().cancelled = true;
      unpacker.result().error = tr("The install was cancelled.");

      return std::move(unpacker.result());
    }
    if (!unpacker.take(a.get(), entry)) return std::move(unpacker.result());
  }
  unpacker.finish();
  unpacker.result().ok = true;
  return std::move(unpacker.result());
}

bool looksLikeModArchive(const fs::path& file) {
  const std::string name = lowerAscii(file.filename().string());
  for (const char* suffix : {".zip", ".7z", ".rar", ".tar", ".tar.gz", ".tgz", ".tar.xz", ".txz", ".tar.zst",
                             ".tar.zstd", ".tzst", ".tar.bz2", ".tbz2", ".tbz"}) {
    if (name.size() > std::strlen(suffix) && name.ends_with(suffix)) return true;
  }
  return false;
}

std::string archiveStem(const fs::path& file) {
  const std::string name = file.filename().string();
  const std::string lower = lowerAscii(name);
  size_t cut = name.size();
  for (const char* suffix : {".tar.gz", ".tar.xz", ".tar.zst", ".tar.zstd", ".tar.bz2", ".zip", ".7z", ".rar",
                             ".tar", ".tgz", ".txz", ".tzst", ".tbz2", ".tbz"}) {
    const size_t n = std::strlen(suffix);
    if (lower.size() > n && lower.ends_with(suffix)) {
      cut = name.size() - n;
      break;
    }
  }
  return name.substr(0, cut);
}

}  // namespace launcher
