// The ISO 9660 image reader: turns an image with 2048-byte sectors into the ordered
// entry list, reading only the primary volume descriptor and the directory records
// of the plain ISO 9660 hierarchy (no Joliet, no Rock Ridge, no 2352-byte sectors).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "setup/disc.h"

namespace setup {

// Limits of the reader.
inline constexpr int kMaxFolderDepth = 32;                      // levels below the root
inline constexpr uint64_t kMaxDirectoryExtent = 64ull << 20;    // bytes of one directory
// Bytes of all directories of one image together: twice the image's length plus this.
// A real image holds each directory once, so its directories add up to less than the
// image; folders whose extents overlap could otherwise have the same bytes read again
// for every folder record.
inline constexpr uint64_t kDirectoryBudgetSlack = 1ull << 20;

// Lists the image held by bytes. Returns false, with entries emptied, when the image
// is not a readable ISO 9660 image; that is the only failure outcome. why, when
// given, then says in a sentence what was found wrong.
bool listImageBytes(ImageBytes& bytes, std::vector<DiscEntry>& entries, std::string* why = nullptr);

// Opens the image file at path and lists it; on success source holds the open image.
bool listDiscImage(const std::filesystem::path& path, DiscSource& source, std::vector<DiscEntry>& entries);

}  // namespace setup
