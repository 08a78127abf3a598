// What the fuzz targets share: a private scratch folder made once per fuzzer
// process (for the parsers that read a file), the input cut into parts, and the
// check that stops the run with the property that failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A path in the process's own scratch folder (made at the first call, removed
// when the process exits normally). Aborts when no folder can be made: a fuzz
// run without its files would test nothing.
std::filesystem::path scratchPath(const std::string& name);

// Replaces the file's content with `bytes` (made when missing); false on failure.
bool writeFile(const std::filesystem::path& file, std::string_view bytes);
// Appends `bytes` to the file in place, so its identity (device, inode) stays.
bool appendFile(const std::filesystem::path& file, std::string_view bytes);
// Cuts the file to `size` bytes in place.
bool truncateFile(const std::filesystem::path& file, size_t size);

// The input as text.
inline std::string_view asText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The text cut at the first `parts - 1` bytes equal to `separator`; the last part
// keeps the rest, separators included. Missing parts are empty.
std::vector<std::string> splitParts(std::string_view text, char separator, size_t parts);

// A failed property: prints it with the place that checks it and aborts, which
// libFuzzer reports as a crash and keeps the input.
[[noreturn]] void fail(const char* what, const char* file, int line);

}  // namespace fuzz

#define FUZZ_CHECK(condition) \
  do {                        \
    if (!(condition)) ::fuzz::fail(#condition, __FILE__, __LINE__); \
  } while (0)
