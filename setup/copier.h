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
