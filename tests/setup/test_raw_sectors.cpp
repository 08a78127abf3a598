// Raw sectors made from an ISO, for the tests and the fuzzer's seeds (which link
// this file alone).
#include <algorithm>

#include "test_discs.h"

namespace disctest {

namespace {

uint8_t bcd(uint32_t n) { return static_cast<uint8_t>(((n / 10) << 4) | (n % 10)); }

}  // namespace

Bytes rawSector(const Bytes& user, uint32_t lba, int mode, bool form2) {
  Bytes sector(2352, 0);
  sector[0] = 0x00;
  std::fill(sector.begin() + 1, sector.begin() + 11, 0xFF);
  sector[11] = 0x00;
  const uint32_t address = lba + 150;  // logical block 0 lies two seconds into the disc
  sector[12] = bcd(address / 4500);
  sector[13] = bcd(address / 75 % 60);
  sector[14] = bcd(address % 75);
  sector[15] = static_cast<uint8_t>(mode);
  size_t data = 16;
  if (mode == 2) {
    // File number, channel, submode (bit 3: data, bit 5: form 2), coding; twice.
    const uint8_t submode = form2 ? 0x28 : 0x08;
    for (size_t copy : {16u, 20u}) sector[copy + 2] = submode;
    data = 24;
  }
  std::copy(user.begin(), user.begin() + std::min<size_t>(user.size(), 2048), sector.begin() + data);
  return sector;
}

Bytes rawSectorsFromIso(const Bytes& iso, int mode) {
  Bytes out;
  out.reserve(iso.size() / 2048 * 2352);
  for (size_t at = 0; at + 2048 <= iso.size(); at += 2048) {
    const Bytes user(iso.begin() + at, iso.begin() + at + 2048);
    const Bytes sector = rawSector(user, static_cast<uint32_t>(at / 2048), mode);
    out.insert(out.end(), sector.begin(), sector.end());
  }
  return out;
}

}  // namespace disctest
