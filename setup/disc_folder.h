// The disc folder lister: turns a folder holding an extracted disc into the same
// ordered entry list as the image reader, depth first, in the order the operating
// system lists each folder.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "setup/disc.h"

namespace setup {

// A folder's identity on its file system.
struct FolderId {
  dev_t device = 0;
  ino_t inode = 0;
};

// Lists the disc folder. Symbolic links to files are listed as the files they name;
// a link to a folder is listed as a folder and not entered. A folder whose identity
// is skip (the game folder, when it lies inside the disc folder) is left out with
// its contents, so a second run does not copy the game folder into itself. Returns
// false, with entries emptied, when a folder cannot be read or an entry is not a
// regular file or folder (a FIFO, a device, a dangling link).
bool listDiscFolder(const std::filesystem::path& folder, std::vector<DiscEntry>& entries,
                    std::optional<FolderId> skip = std::nullopt);

}  // namespace setup
