// SHA-1 as FIPS 180-4 section 6.1 gives it: 512-bit blocks, an 80-word message
// schedule, four rounds of twenty steps.
#include "setup/sha1.h"

#include <cstdio>
#include <cstring>

namespace setup {

namespace {

uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void compress(std::array<uint32_t, 5>& h, const uint8_t* block) {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) {
    w[t] = (static_cast<uint32_t>(block[4 * t]) << 24) | (static_cast<uint32_t>(block[4 * t + 1]) << 16) |
           (static_cast<uint32_t>(block[4 * t + 2]) << 8) | static_cast<uint32_t>(block[4 * t + 3]);
  }
  for (int t = 16; t < 80; ++t) w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f = 0;
    uint32_t k = 0;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    const uint32_t temp = rotl(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = temp;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

}  // namespace

void sha1Update(Sha1& sha, const void* data, size_t n) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  sha.length += n;
  // Top up a partly filled block first, then whole blocks straight from the input.
  if (sha.used > 0) {
    const size_t take = n < 64 - sha.used ? n : 64 - sha.used;
    std::memcpy(sha.block.data() + sha.used, bytes, take);
    sha.used += take;
    bytes += take;
    n -= take;
    if (sha.used < 64) return;
    compress(sha.state, sha.block.data());
    sha.used = 0;
  }
  for (; n >= 64; bytes += 64, n -= 64) compress(sha.state, bytes);
  if (n > 0) {
    std::memcpy(sha.block.data(), bytes, n);
    sha.used = n;
  }
}

std::array<uint32_t, 5> sha1Finish(Sha1& sha) {
  const uint64_t bits = sha.length * 8;
  // A one bit, zeros up to 56 bytes into a block, then the length in bits (big-endian).
  sha.block[sha.used++] = 0x80;
  if (sha.used > 56) {
    std::memset(sha.block.data() + sha.used, 0, 64 - sha.used);
    compress(sha.state, sha.block.data());
    sha.used = 0;
  }
  std::memset(sha.block.data() + sha.used, 0, 56 - sha.used);
  for (int i = 0; i < 8; ++i) sha.block[56 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  compress(sha.state, sha.block.data());
  sha.used = 0;
  return sha.state;
}

std::string sha1Hex(const std::array<uint32_t, 5>& digest) {
  char text[41] = {};
  for (int i = 0; i < 5; ++i) std::snprintf(text + 8 * i, 9, "%08x", digest[i]);
  return std::string(text, 40);
}

}  // namespace setup
