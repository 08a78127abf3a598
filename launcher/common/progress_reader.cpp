// Reading a progress file, whole or incrementally.
#include "common/progress_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/files.h"
#include "base/progress_line.h"

namespace launcher {

namespace {

// Applies one line (without its line feed): later lines win.
void applyLine(const std::string& line, ProgressSummary& into) {
  // Later lines overwrite earlier ones field by field, so a message line never clears a step or a
  // percentage seen before it.
  const progress::ProgressLine parsed = progress::classifyProgressLine(line);
  switch (parsed.kind) {
    case progress::ProgressLine::kStep:
      into.hasStep = true;
      into.step = parsed.text;
      break;
    case progress::ProgressLine::kProgress:
      into.hasProgress = true;
      into.fraction = parsed.fraction;
      break;
    case progress::ProgressLine::kMessage:
      // A blank message line keeps the previous message: "Compiling" then "" still gives
      // "Compiling".
      if (!parsed.text.empty()) into.lastMessage = parsed.text;
      break;
  }
}

// Feeds bytes into `pending`, applying every line they complete.
void feed(const char* data, size_t size, std::string& pending, ProgressSummary& into) {
  // `start` is where the current line begins in `data`; a line split across two calls is joined
  // through `pending`. Example: "ab" leaves pending "ab"; then "c\nd" applies "abc" and leaves
  // "d".
  size_t start = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] != '\n') continue;
    pending.append(data + start, i - start);
    applyLine(pending, into);
    pending.clear();
    start = i + 1;
  }
  pending.append(data + start, size - start);
}

// Reads to end of file, adding each chunk's length to `offset` so the incremental reader can
// resume there; false on a read error, with what was fed before it kept.
bool readFrom(int fd, std::string& pending, ProgressSummary& into, off_t& offset) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = readRetrying(fd, buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return true;
    feed(buffer, static_cast<size_t>(n), pending, into);
    offset += n;
  }
}

}  // namespace

ProgressSummary readWholeProgressFile(const std::filesystem::path& file) {
  ProgressSummary summary;
  struct stat st {};
  ReadStatus status = ReadStatus::kFailed;
  const int fd = openOutsideFile(file, st, status);
  // A missing, unreadable or non-regular file reads as the empty summary.
  if (fd < 0) return summary;
  std::string pending;
  off_t offset = 0;
  readFrom(fd, pending, summary, offset);
  close(fd);
  // A last line without a line feed counts as it stands.
  if (!pending.empty()) applyLine(pending, summary);
  return summary;
}

// Forgets the file's identity, the offset, the half line and the committed summary at once.
void ProgressFileReader::reset() { *this = ProgressFileReader{}; }

ProgressSummary ProgressFileReader::read(const std::filesystem::path& file) {
  struct stat st {};
  ReadStatus status = ReadStatus::kFailed;
  const int fd = openOutsideFile(file, st, status);
  // A vanished file resets the reader, so a file that reappears is read from its first byte.
  if (fd < 0) {
    reset();
    return {};
  }
  // Another device or inode means a replaced file; a size below the offset means it was cut.
  // Example: offset 500 and size 120 restart from byte 0.
  if (!open_ || st.st_dev != dev_ || st.st_ino != ino_ || st.st_size < offset_) {
    reset();
    open_ = true;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
  }
  if (offset_ > 0 && lseek(fd, offset_, SEEK_SET) != offset_) {
    reset();
    lseek(fd, 0, SEEK_SET);
  }
  readFrom(fd, pending_, committed_, offset_);
  close(fd);
  // The half-written line goes into a copy only, so it is not committed and is read again, whole,
  // next time.
  ProgressSummary result = committed_;
  if (!pending_.empty()) applyLine(pending_, result);
  return result;
}

}  // namespace launcher
