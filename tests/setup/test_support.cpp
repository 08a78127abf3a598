// The qln_setup test helpers.
#include "test_support.h"

#include "setup/sha1.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace setuptest {

// Truncates any existing file; a stream that failed to open or write raises runtime_error after
// the write.
void writeFile(const fs::path& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writeText(const fs::path& path, const std::string& text) { writeFile(path, Bytes(text.begin(), text.end())); }

// An unopenable file gives an empty result, indistinguishable from an empty file. Opening at the
// end makes tellg return the size, and the resize to gcount trims the buffer if fewer bytes
// arrive.
Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  Bytes data(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  data.resize(static_cast<size_t>(in.gcount()));
  return data;
}

Bytes patternBytes(size_t n, uint32_t seed) {
  // xorshift64, eight bytes per step: fast enough for 10 MiB under the sanitizers.
  Bytes out(n);
  // seed + 1 is computed in 32 bits, so seed 0xFFFFFFFF wraps to 0, the state becomes 0, and every
  // byte comes out zero.
  uint64_t x = 0x9E3779B97F4A7C15ull * (seed + 1);
  for (size_t i = 0; i < n; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // Each state yields eight bytes, low byte first; the last step takes only what is left, so n =
    // 10 takes two steps, giving 8 bytes and then 2.
    for (size_t k = 0; k < 8 && i + k < n; ++k) out[i + k] = static_cast<uint8_t>(x >> (8 * k));
  }
  return out;
}

// The 52-byte header goes first, the text line follows at offset 52, and zeros fill the rest up to
// 2048 bytes; any change to these bytes changes their SHA-1.
Bytes standinExecutable() {
  // The same bytes as scripts/make_standin_elf.sh: an ELF32 header for
  // little-endian MIPS (52 bytes), one line of text, zeros up to 2048 bytes.
  static const uint8_t kHeader[52] = {
      0x7F, 'E', 'L', 'F', 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // e_ident
      2, 0, 8, 0,                                                 // e_type EXEC, e_machine MIPS
      1, 0, 0, 0,                                                 // e_version
      0, 0, 0x10, 0,                                              // e_entry 0x00100000
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                         // e_phoff, e_shoff, e_flags
      52, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};                       // e_ehsize, five zero fields
  const std::string text = "Quillon test stand-in for SLES_246.80, not the game.\n";
  Bytes out(2048, 0);
  std::copy(std::begin(kHeader), std::end(kHeader), out.begin());
  std::copy(text.begin(), text.end(), out.begin() + sizeof kHeader);
  return out;
}

bool haveTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  // An unset PATH falls back to /usr/bin:/bin.
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // Tests each colon-separated entry, the last one included, and skips empty entries; the first
  // directory where the name is executable answers true.
  while (start <= dirs.size()) {
    const size_t colon = dirs.find(':', start);
    const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty() && ::access((fs::path(dir) / name).c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return false;
}

std::string describeBytes(const Bytes& data) {
  setup::Sha1 sha;
  setup::sha1Update(sha, data.data(), data.size());
  return std::to_string(data.size()) + " bytes, SHA-1 " + setup::sha1Hex(setup::sha1Finish(sha));
}

// Iteration order does not matter, since the map sorts by relative path; generic_string uses "/"
// on every platform, and a missing root throws filesystem_error from the iterator.
std::map<std::string, std::string> snapshotTree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).generic_string();
    if (e.is_directory()) {
      tree[rel] = "<folder>";
    } else {
      tree[rel] = describeBytes(readFile(e.path()));
    }
  }
  return tree;
}

// An effective user ID of 0.
bool bypassesPermissions() { return ::geteuid() == 0; }

}  // namespace setuptest
