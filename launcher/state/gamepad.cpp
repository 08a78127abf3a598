// Pad kinds and the names of their controls.
#include "state/gamepad.h"

#include <initializer_list>

#include "base/text.h"

namespace launcher {

namespace {

// USB makers whose pads tell us their kind whatever they are called.
constexpr unsigned kSony = 0x054c;
constexpr unsigned kNintendo = 0x057e;
constexpr unsigned kMicrosoft = 0x045e;
constexpr unsigned kValve = 0x28de;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The maker's id from a GUID of the form bus, maker, product, version, each a
// little-endian 16-bit number followed by two zero bytes. A pad without those
// ids gets its name's first bytes there instead, and no maker is read: 0.
unsigned vendorOf(const std::string& guid) {
  if (guid.size() != 32 || guid.compare(12, 4, "0000") != 0) return 0;
  unsigned bytes[2] = {};
  for (int i = 0; i < 2; ++i) {
    const int high = hexDigit(guid[8 + 2 * i]);
    const int low = hexDigit(guid[9 + 2 * i]);
    if (high < 0 || low < 0) return 0;
    bytes[i] = static_cast<unsigned>(high * 16 + low);
  }
  return bytes[1] << 8 | bytes[0];
}

bool mentions(const std::string& lowerName, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words) {
    if (lowerName.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

PadKind padKindOf(const PadIdentity& pad) {
  switch (vendorOf(pad.guid)) {
    case kSony: return PadKind::PlayStation;
    case kNintendo: return PadKind::Nintendo;
    case kMicrosoft:
    case kValve: return PadKind::Xbox;
    default: break;
  }
  // Pads of other makers copy one of the three; their names say which.
  const std::string names = lowerAscii(pad.name) + "\n" + lowerAscii(pad.mappingName);
  if (mentions(names, {"xbox", "x-box", "xinput", "steam"})) return PadKind::Xbox;
  if (mentions(names, {"playstation", "dualshock", "dualsense", "ps3", "ps4", "ps5", "sony"}))
    return PadKind::PlayStation;
  if (mentions(names, {"nintendo", "switch", "joy-con", "joycon"})) return PadKind::Nintendo;
  return PadKind::Xbox;
}

const char* padControlName(PadKind kind, PadControl control) {
  // Rows: Xbox-style, PlayStation, Nintendo; columns in PadControl's order.
  static const char* const kNames[3][6] = {
      {"A", "B", "X", "Y", "LB / RB", "START"},
      {"Cross", "Circle", "Square", "Triangle", "L1 / R1", "OPTIONS"},
      {"A", "B", "Y", "X", "L / R", "+"},
  };
  return kNames[static_cast<int>(kind)][static_cast<int>(control)];
}

int activePadAfter(int current, const PadActivity* pads, int count) {
  for (int i = 0; i < count; ++i) {
    if (i != current && pads[i].connected && pads[i].gaveInput) {
      // A pad that was touched takes over, unless the current one was touched too.
      if (current >= 0 && current < count && pads[current].connected && pads[current].gaveInput) return current;
      return i;
    }
  }
  if (current >= 0 && current < count && pads[current].connected) return current;
  for (int i = 0; i < count; ++i) {
    if (pads[i].connected) return i;
  }
  return current >= 0 && current < count ? current : 0;
}

}  // namespace launcher
