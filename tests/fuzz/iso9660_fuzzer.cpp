// libFuzzer target for the image reader: lists whatever bytes it is given and, when
// the listing succeeds, checks what the copier relies on (names that stay inside the
// game folder, the depth limit) and reads every file's first and last bytes.
// scripts/fuzz.sh builds and runs it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "setup/disc.h"
#include "setup/iso9660.h"

namespace {

// A relative path the copier may join to the game folder: no empty, "." or ".." part,
// no leading or trailing slash, no control byte, backslash or colon.
bool safePath(std::string_view path, int& parts) {
  parts = 0;
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    ++parts;
    start = slash + 1;
  }
  for (char c : path) {
    if (static_cast<unsigned char>(c) < 32 || c == '\\' || c == ':') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto bytes = std::as_bytes(std::span(data, size));
  setup::DiscSource source;
  source.image = std::make_unique<setup::MemoryImage>(bytes);
  std::vector<setup::DiscEntry> entries;
  if (!setup::listImageBytes(*source.image, entries)) {
    if (!entries.empty()) std::abort();  // a failed listing hands out nothing
    return 0;
  }
  std::byte buffer[4096];
  for (const setup::DiscEntry& entry : entries) {
    int parts = 0;
    if (!safePath(entry.relativePath, parts)) std::abort();
    if (parts > setup::kMaxFolderDepth + 1) std::abort();
    if (entry.isFolder || entry.size == 0) continue;
    setup::EntryData reader;
    if (!setup::openEntryData(source, entry, reader)) std::abort();
    const size_t n = entry.size < sizeof buffer ? static_cast<size_t>(entry.size) : sizeof buffer;
    setup::readEntryBytes(reader, 0, buffer, n);
    setup::readEntryBytes(reader, entry.size - n, buffer, n);
  }
  return 0;
}
