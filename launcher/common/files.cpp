// Reading outside files, writing every byte, replacing a file's text, the
// private copy and private temporary folders.
#include "common/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace launcher {

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Replacement helpers

// When the file is a symbolic link we replace the file it points to, as a
// write through the link would, and keep the link.
fs::path replacementTarget(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_symlink(file, ec)) return file;
  const fs::path target = fs::weakly_canonical(file, ec);
  return ec ? file : target;
}

// A new, empty file "<target>.<pid>-<n>.tmp" created with `mode` less the
// umask; returns its descriptor and name, or -1.
int createTempBeside(const fs::path& target, std::string& name, mode_t mode) {
  for (int n = 0; n < 100; ++n) {
    name = target.string() + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The new file must look like the old one: same owner and group (a launcher
// once started with sudo must not leave a launcher.ini the player can no longer
// write) and the same permissions, narrowed to the owner for a private file of
// ours. False when that cannot be done.
bool takeOverOwnerAndMode(int fd, const struct stat& old, bool ownerOnly) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  mode_t mode = old.st_mode & 07777;
  if (ownerOnly && old.st_uid == ::geteuid()) mode &= 0700 & ~S_IXUSR;
  return ::fchmod(fd, mode) == 0;
}

// The errno of a call that failed; a write that took nothing sets none.
int failure() { return errno != 0 ? errno : EIO; }

// 0, or the errno of the step that failed.
int writeInPlace(const fs::path& target, const std::string& text, bool ownerOnly) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = writeAll(fd, text.data(), text.size()) ? 0 : failure();
  if (ownerOnly && !narrowToOwner(fd) && error == 0) error = failure();
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

// Reads until the end of the file or `limit` bytes; false on a read error.
bool readUpTo(int fd, size_t limit, std::string& bytes) {
  char block[16384];
  while (bytes.size() < limit) {
    const ssize_t n = readRetrying(fd, block, std::min(sizeof block, limit - bytes.size()));
    if (n < 0) return false;
    if (n == 0) break;
    bytes.append(block, static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading outside files

int openOutsideFile(const fs::path& file, struct stat& st, ReadStatus& status, bool noFollow) {
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (noFollow ? O_NOFOLLOW : 0);
  const int fd = ::open(file.c_str(), flags);
  if (fd < 0) {
    status = errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kFailed;
    return -1;
  }
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    status = ReadStatus::kFailed;
    errno = error;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    status = ReadStatus::kNotRegular;
    return -1;
  }
  status = ReadStatus::kOk;
  return fd;
}

ReadResult readOutsideFile(const fs::path& file, const ReadRules& rules) {
  ReadResult result;
  struct stat st {};
  const int fd = openOutsideFile(file, st, result.status, rules.noFollow);
  if (fd < 0) {
    if (result.status != ReadStatus::kNotRegular) result.error = errno;
    return result;
  }
  const bool larger = static_cast<uintmax_t>(st.st_size) > rules.maxBytes;
  if (larger && !rules.cutAtLimit) {
    ::close(fd);
    result.status = ReadStatus::kTooLarge;
    return result;
  }
  // One byte past the bound tells a file larger than its reported size said:
  // one that grew while we read, or a /proc file that reports a size of 0.
  const size_t limit = rules.cutAtLimit || rules.maxBytes == SIZE_MAX ? rules.maxBytes : rules.maxBytes + 1;
  const bool read = readUpTo(fd, limit, result.bytes);
  result.error = read ? 0 : errno;
  ::close(fd);
  if (!read) result.status = ReadStatus::kFailed;
  else if (result.bytes.size() > rules.maxBytes) result.status = ReadStatus::kTooLarge;
  if (result.status != ReadStatus::kOk) result.bytes.clear();
  return result;
}

// ---------------------------------------------------------------------------
// Writing files

bool narrowToOwner(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return false;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) == 0) return true;
  return ::fchmod(fd, st.st_mode & 0700 & ~S_IXUSR) == 0;
}

bool narrowToOwner(const fs::path& file) {
  // Opened for nothing but its mode, without blocking: a named pipe cannot stop us.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT;
  const bool ok = narrowToOwner(fd);
  ::close(fd);
  return ok;
}

// We do not truncate the file in place: the new text goes into a temporary
// file beside it, which is flushed to disk and then renamed over the old one,
// so a crash or a full disk leaves either the old file or the new one, whole.
// An existing file that we may not write stays untouched, as it would with a
// plain write. We fall back to writing in place only where the rename cannot
// work: for something that is not a regular file (a link to /dev/null, say),
// for a writable file in a folder where we cannot create files, and for one
// owned by someone else, whose owner a rename would change.
ReplaceOutcome replaceFileText(const fs::path& file, const std::string& text, const ReplaceRules& rules) {
  const fs::path target = replacementTarget(file);

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {errno};
    ::close(fd);
    if (!S_ISREG(old.st_mode)) return {writeInPlace(target, text, false)};
  }

  std::string temp;
  const int fd = createTempBeside(target, temp, rules.ownerOnly ? 0600 : 0666);
  if (fd < 0) {
    const int error = errno;
    const bool folderClosed = error == EACCES || error == EPERM;
    if (exists && folderClosed) return {writeInPlace(target, text, rules.ownerOnly)};
    return {error};
  }
  if (exists && !takeOverOwnerAndMode(fd, old, rules.ownerOnly)) {
    ::close(fd);
    ::unlink(temp.c_str());
    return {writeInPlace(target, text, rules.ownerOnly)};
  }
  int error = writeAll(fd, text.data(), text.size()) ? 0 : failure();
  if (::fsync(fd) != 0 && error == 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temp.c_str());
  return {error};
}

bool replaceFileText(const fs::path& file, const std::string& text) { return replaceFileText(file, text, {}).ok(); }

bool copyPrivateFile(const fs::path& from, const fs::path& to, size_t maxBytes) {
  const ReadResult source = readOutsideFile(from, {.maxBytes = maxBytes});
  if (!source.ok()) return false;
  // mkstemp creates the file with mode 0600 whatever the umask, under a name
  // nobody else can have planted; the rename replaces a link, never follows it.
  std::string temp = (to.parent_path() / ("." + to.filename().string() + ".XXXXXX")).string();
  const int out = ::mkstemp(temp.data());
  if (out < 0) return false;
  const bool written = writeAll(out, source.bytes.data(), source.bytes.size()) && ::fsync(out) == 0;
  const bool closed = ::close(out) == 0;
  if (!written || !closed || std::rename(temp.c_str(), to.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Private temporary folders

fs::path systemTempFolder() {
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "/tmp";
}

fs::path makePrivateFolder(const std::string& prefix) {
  std::string pattern = (systemTempFolder() / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

void removePrivateFolder(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace launcher
