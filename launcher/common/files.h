// Files as the launcher handles them: the one way to read a file that comes
// from outside (the player's, the game's, a download), the safe replacement of
// a file's text, the private copy of a secret, and private temporary folders.
// Failures are values, never exceptions. Writes that put every byte down are
// the shared base's (base/io.h).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "base/io.h"

namespace launcher {

// ---------------------------------------------------------------------------
// Reading outside files

enum class ReadStatus {
  kOk,
  kMissing,     // nothing by that name (ENOENT)
  kNotRegular,  // a folder, a named pipe, a device, a socket
  kTooLarge,    // larger than the bound
  kFailed,      // may not be opened, or a read failed: nothing of it is given
};

struct ReadRules {
  size_t maxBytes = 0;      // the bound
  bool cutAtLimit = false;  // a larger file gives its first maxBytes bytes instead of kTooLarge
  bool noFollow = false;    // a symbolic link as the last component is refused (kFailed)
};

struct ReadResult {
  ReadStatus status = ReadStatus::kFailed;
  std::string bytes;  // the file's bytes with kOk; empty otherwise
  int error = 0;      // errno of the call that failed, with kMissing and kFailed

  bool ok() const { return status == ReadStatus::kOk; }
};

// Opens a regular file for reading, with O_NONBLOCK so that a named pipe (or a
// device) swapped in after any earlier check cannot block the open, and
// O_CLOEXEC | O_NOCTTY. Fills `st` from the open descriptor. -1 with `status`
// kMissing or kFailed (errno set), or kNotRegular, otherwise.
int openOutsideFile(const std::filesystem::path& file, struct stat& st, ReadStatus& status, bool noFollow = false);

// The whole file, by the rules: regular files only, at most rules.maxBytes
// (the file's reported size is not trusted: /proc and /sys report 0 or a page),
// and a read error is kFailed, never a text cut short.
ReadResult readOutsideFile(const std::filesystem::path& file, const ReadRules& rules);

// ---------------------------------------------------------------------------
// Writing files

// A file of ours that others may read (an older launcher made it 0644) is
// narrowed to its owner's read and write bits; one owned by someone else, or
// already private, is left alone. False when a needed chmod failed.
bool narrowToOwner(int fd);
bool narrowToOwner(const std::filesystem::path& file);

// Replaces the file's whole text as safely as the folder allows (a temporary
// file beside it, flushed and renamed over it); false, with the file untouched,
// when it may not be written. A symbolic link is kept and the file it points to
// replaced; the old file's owner, group and mode carry over.
bool replaceFileText(const std::filesystem::path& file, const std::string& text);

struct ReplaceRules {
  // A file only its owner may read (it holds a secret): a new one is made
  // 0600, and an existing one of ours keeps only its owner's bits.
  bool ownerOnly = false;
};

struct ReplaceOutcome {
  int error = 0;  // 0 when the new text is in place; else errno of the step that failed
  bool ok() const { return error == 0; }
};

// replaceFileText by the rules, saying why it failed.
ReplaceOutcome replaceFileText(const std::filesystem::path& file, const std::string& text, const ReplaceRules& rules);

// Copies an outside file (read by readOutsideFile with at most maxBytes) to `to`
// through a temporary file beside it created with mode 0600 whatever the umask
// (mkstemp), renamed over `to`. False, with `to` untouched, when the source
// cannot be read whole or the copy cannot be put in place.
bool copyPrivateFile(const std::filesystem::path& from, const std::filesystem::path& to, size_t maxBytes);

// ---------------------------------------------------------------------------
// Private temporary folders

// The system temporary folder: the first non-empty one of TMPDIR, TMP, TEMP and
// TEMPDIR, else /tmp.
std::filesystem::path systemTempFolder();

// A new folder only we can enter (mode 0700) in the system temporary folder,
// named prefix + six random characters; empty when it cannot be made.
std::filesystem::path makePrivateFolder(const std::string& prefix);

// Removes the folder with everything in it; failures are silent.
void removePrivateFolder(const std::filesystem::path& folder);

}  // namespace launcher
