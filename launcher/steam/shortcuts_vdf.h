// Steam's shortcuts.vdf, the list of non-Steam games, in its binary key-value
// form. A file is one node "shortcuts" holding one node per game; we read it
// into a tree that writes back to the very same bytes, and refuse (with a
// message) anything we cannot read whole, so a file we change loses nothing.
//
// The binary form: every item starts with its kind byte and a NUL-terminated
// key. Kind 0x00 is a node whose items follow until a 0x08 byte; 0x01 a
// NUL-terminated string; 0x02 a 32-bit integer and 0x07 a 64-bit one, both
// little-endian. The document's own item list ends with a 0x08 too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

enum class VdfKind : uint8_t { kNode = 0x00, kString = 0x01, kInt32 = 0x02, kInt64 = 0x07 };

struct VdfItem {
  VdfKind kind = VdfKind::kString;
  std::string key;
  std::string value;              // the string's text; the 4 or 8 raw bytes of an integer
  std::vector<VdfItem> children;  // a node's items, in file order

  bool operator==(const VdfItem&) const = default;
};

// The file's top items (in a valid shortcuts.vdf: one node "shortcuts").
struct VdfDocument {
  std::vector<VdfItem> items;

  bool operator==(const VdfDocument&) const = default;
};

// Reads the binary form. Empty, with `error` filled, when the bytes are not one
// whole document: cut short, a kind we do not know, nesting deeper than
// kMaxVdfDepth, or bytes after the end.
inline constexpr int kMaxVdfDepth = 32;
std::optional<VdfDocument> parseVdf(std::string_view bytes, std::string& error);

// The binary form of the document; parseVdf(writeVdf(d)) == d and, for bytes
// parseVdf accepted, writeVdf gives those bytes back.
std::string writeVdf(const VdfDocument& document);

// Items of a node -------------------------------------------------------------

VdfItem vdfString(std::string key, std::string text);
VdfItem vdfInt32(std::string key, int32_t number);
VdfItem vdfNode(std::string key, std::vector<VdfItem> children = {});

// The first item with this key, its letter case ignored (Steam has written
// "AppName" and "appname"); null when there is none.
const VdfItem* findVdfItem(const VdfItem& node, std::string_view key);
// The 32-bit integer's value (0 for another kind).
int32_t vdfInt32Value(const VdfItem& item);

}  // namespace launcher
