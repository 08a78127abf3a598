// SHA-1 (FIPS 180-4), our own so that qln_setup links nothing but the system's
// runtime. Used only to recognise the supported game executable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace setup {

struct Sha1 {
  std::array<uint32_t, 5> state{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  uint64_t length = 0;                  // bytes fed so far
  std::array<uint8_t, 64> block{};      // the block being filled
  size_t used = 0;                      // bytes of block filled
};

// Feeds n bytes.
void sha1Update(Sha1& sha, const void* data, size_t n);

// Pads, finishes and returns the five words of the digest; sha is spent afterwards.
std::array<uint32_t, 5> sha1Finish(Sha1& sha);

// The digest's text: each word as "%08x", joined (40 lowercase hex digits).
std::string sha1Hex(const std::array<uint32_t, 5>& digest);

}  // namespace setup
