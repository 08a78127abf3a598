// The disc folder lister: turns a folder holding an extracted disc into the same
// ordered entry list as the image reader, depth first, in the order the operating
// system lists each folder.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "setup/disc.h"

namespace setup {

// A folder's identity on its file system.
struct FolderId {
  dev_t device = 0;
  ino_t inode = 0;
};

// What the lister has to say besides the entries.
struct FolderNotes {
  // One line per entry left out: a link that leads outside the disc folder (a real
  // disc never holds one, and following it could copy any file of the system).
  std::vector<std::string> skipped;
  // When the listing failed: which entry or folder, and why.
  std::string problem;
};

// Lists the disc folder. Symbolic links that stay inside the disc folder are listed
// as what they name: a file with its size, a folder as a folder that is not entered.
// Links that lead outside it are left out and noted. A folder whose identity is skip
// (the game folder, when it lies inside the disc folder) is left out with its
// contents, so a second run does not copy the game folder into itself. Returns false,
// with entries emptied, when a folder cannot be read or an entry is not a regular
// file or folder (a FIFO, a device, a dangling link); nothing is opened but folders,
// so a FIFO never holds the listing up.
bool listDiscFolder(const std::filesystem::path& folder, std::vector<DiscEntry>& entries,
                    std::optional<FolderId> skip = std::nullopt, FolderNotes* notes = nullptr);

}  // namespace setup
