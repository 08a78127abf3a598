// libFuzzer target for the reader of a progress file (build_output.txt,
// setup_output.txt): the incremental
// ProgressFileReader against readWholeProgressFile on the same bytes. The input's
// first four bytes seed the cutting of the rest into chunks of 1 to 64 bytes,
// appended to the file one at a time as a build would write them; after each the
// reader must give what reading the whole file gives. Then the file is cut
// shorter in place, as a new build empties it, and the reader must start again.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/progress_reader.h"
#include "fuzz_support.h"

using namespace launcher;

namespace {

// xorshift32: the same chunks for the same input, so a crash replays.
uint32_t nextRandom(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto file = fuzz::scratchPath("progress_output.txt");
  uint32_t state = 0;
  const size_t seedBytes = std::min(size, sizeof state);
  std::memcpy(&state, data, seedBytes);
  state |= 1;  // xorshift never leaves 0
  const std::string_view bytes = fuzz::asText(data + seedBytes, size - seedBytes);

  FUZZ_CHECK(fuzz::writeFile(file, {}));
  ProgressFileReader reader;
  FUZZ_CHECK(reader.read(file) == ProgressSummary{});
  size_t written = 0;
  while (written < bytes.size()) {
    const size_t chunk = std::min<size_t>(1 + nextRandom(state) % 64, bytes.size() - written);
    FUZZ_CHECK(fuzz::appendFile(file, bytes.substr(written, chunk)));
    written += chunk;
    // Now and then two appends come between two reads.
    if (written < bytes.size() && nextRandom(state) % 4 == 0) continue;
    FUZZ_CHECK(reader.read(file) == readWholeProgressFile(file));
  }
  FUZZ_CHECK(reader.read(file) == readWholeProgressFile(file));

  if (!bytes.empty()) {
    FUZZ_CHECK(fuzz::truncateFile(file, nextRandom(state) % bytes.size()));
    FUZZ_CHECK(reader.read(file) == readWholeProgressFile(file));
  }
  return 0;
}
