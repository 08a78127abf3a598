// libFuzzer target for the disc image forms: CHD images (through libchdr), raw
// 2352-byte sector images and cue sheets. Whatever the bytes, decoding either gives
// an image or says why not; an image that lists must give names that stay inside the
// game folder, and every file must read (or fail to read) without harm. A cue sheet's
// data file is looked for in the fuzzer's scratch folder, where there is none.
// scripts/fuzz.sh builds and runs it with CHD and raw seeds made from a small ISO.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "setup/disc.h"
#include "setup/disc_image.h"
#include "fuzz_support.h"
#include "setup/iso9660.h"

namespace {

// A relative path the copier may join to the game folder: parts that are not empty,
// "." or "..", no control byte, backslash or colon.
bool safePath(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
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
  setup::DiscForm form = setup::DiscForm::Iso;
  std::string why;
  std::unique_ptr<setup::ImageBytes> image = setup::decodeImage(
      std::make_unique<setup::MemoryImage>(bytes), fuzz::scratchPath("cue").parent_path(), form, why);
  if (!image) {
    FUZZ_CHECK(!why.empty());  // a refused image always says why
    return 0;
  }
  std::vector<setup::DiscEntry> entries;
  if (!setup::listImageBytes(*image, entries, &why)) {
    FUZZ_CHECK(entries.empty() && !why.empty());
    return 0;
  }
  setup::DiscSource source;
  source.image = std::move(image);
  std::byte buffer[4096];
  for (const setup::DiscEntry& entry : entries) {
    FUZZ_CHECK(safePath(entry.relativePath));
    if (entry.isFolder || entry.size == 0) continue;
    setup::EntryData reader;
    FUZZ_CHECK(setup::openEntryData(source, entry, reader));
    const size_t n = entry.size < sizeof buffer ? static_cast<size_t>(entry.size) : sizeof buffer;
    setup::readEntryBytes(reader, 0, buffer, n);
    setup::readEntryBytes(reader, entry.size - n, buffer, n);
  }
  return 0;
}
