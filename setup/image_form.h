// Telling the forms of a disc image apart by their first bytes, and reading a cue
// sheet down to the data track it points to. Both are plain functions of bytes and
// text, so their rules are tested by tables.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace setup {

// How many bytes at the start of a file detectImageKind looks at (at most).
inline constexpr size_t kImageHeadSize = 4096;

enum class ImageKind { Iso, Chd, RawSectors, CueSheet };

// The kind of image whose first bytes are head: a CHD by its "MComprHD" tag, raw
// sectors by the sync pattern of their first sector, a cue sheet by its text (a FILE
// and a TRACK line, no NUL byte). Everything else is left to the ISO 9660 reader.
ImageKind detectImageKind(std::span<const std::byte> head);

// The first data track of a cue sheet.
struct CueDataTrack {
  std::string fileName;    // the plain name of its file (taken in the cue's own folder)
  uint32_t sectorSize = 0;  // 2352 (raw sectors) or 2048 (user data only)
  uint64_t offset = 0;      // byte offset of its INDEX 01 in that file
};

// Reads the cue sheet and finds its first MODE1 or MODE2 track. The file a cue
// names is taken by its last path part alone (a cue made on another machine names
// "D:\dumps\game.bin"), and "." and ".." are refused, so it is always a file in the
// cue's folder. On failure returns nothing with why set to a sentence.
std::optional<CueDataTrack> firstDataTrack(std::string_view cue, std::string& why);

}  // namespace setup
