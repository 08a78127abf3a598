// Reading a progress file (the build's build_output.txt, qln_setup's
// setup_output.txt) while its writer appends to it: the last step text, the
// last percentage and the last other non-blank line.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace launcher {

struct ProgressSummary {
  bool hasStep = false;       // a step line was seen; `step` is the last one's text
  std::string step;
  bool hasProgress = false;   // a progress line was seen; `fraction` is the last one's
  float fraction = 0.0f;
  std::string lastMessage;    // the last non-blank other line, trimmed; empty when none

  bool operator==(const ProgressSummary&) const = default;
};

// Reads the whole file from its first byte; a last line without a line feed is
// taken as it stands. A file that cannot be opened, or is not a regular file
// (a named pipe would block the reader), reads as empty.
ProgressSummary readWholeProgressFile(const std::filesystem::path& file);

// Gives what readWholeProgressFile would give, but reads only the bytes appended
// since its last call, so a read costs the same however long the file has
// grown. It starts again from the first byte when the file got shorter or was
// replaced by another file. A half-written last line is taken as it stands and
// read again, whole, the next time. A file emptied and then written past its
// old length between two reads looks like growth: whoever empties the file
// (a new build) resets the reader.
class ProgressFileReader {
 public:
  ProgressSummary read(const std::filesystem::path& file);
  void reset();

 private:
  bool open_ = false;  // a file was read before: dev_, ino_ and offset_ describe it
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  off_t offset_ = 0;
  std::string pending_;           // bytes after the last line feed read so far
  ProgressSummary committed_;  // what the complete lines read so far give
};

}  // namespace launcher
