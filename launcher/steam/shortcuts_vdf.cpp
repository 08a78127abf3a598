// The binary key-value reader and writer of shortcuts.vdf. The reader checks
// every length against the bytes left before it uses them, and keeps integers
// as their raw bytes, so what it accepted writes back unchanged.
#include "steam/shortcuts_vdf.h"

#include "base/translate.h"

#include "base/text.h"

namespace launcher {

namespace {

// The byte that closes a node's item list and the document's top list; writeItems appends one
// after each list it writes, the top one included.
constexpr char kEnd = 0x08;

// A cursor over the whole input. `at` never passes bytes.size(), since each step checks before it
// advances. `error` keeps the first failure only.
struct Reader {
  std::string_view bytes;
  size_t at = 0;
  std::string error;

  // Returns false so a caller can write `return fail(...)`. The message gets the byte offset where
  // reading stopped, and a later call cannot overwrite the first message.
  bool fail(const std::string& why) {
    // TRANSLATORS: %1$s is what is wrong with the file, %2$zu where.
    if (error.empty()) error = trf("%s (at byte %zu)", why.c_str(), at);
    return false;
  }
  // A NUL-terminated text; the NUL must lie inside the bytes.
  bool text(std::string& out) {
    // A key or string with no NUL before the end fails here. On success `at` lands just past the
    // NUL.
    const size_t nul = bytes.find('\0', at);
    if (nul == std::string_view::npos) return fail(tr("a text runs past the end of the file"));
    out.assign(bytes.substr(at, nul - at));
    at = nul + 1;
    return true;
  }
  bool raw(size_t size, std::string& out) {
    // Because `at` never exceeds bytes.size(), the subtraction cannot wrap: with 2 bytes left, a
    // 4-byte integer fails here.
    if (bytes.size() - at < size) return fail(tr("a number runs past the end of the file"));
    out.assign(bytes.substr(at, size));
    at += size;
    return true;
  }
  bool items(std::vector<VdfItem>& out, int depth);
  bool item(char kind, VdfItem& out, int depth);
};

bool Reader::item(char kind, VdfItem& out, int depth) {
  if (!text(out.key)) return false;
  // Each accepted kind byte equals its VdfKind value, which lets writeItems write the kind back by
  // casting the enum.
  switch (static_cast<uint8_t>(kind)) {
    case 0x00:
      out.kind = VdfKind::kNode;
      // Top items are read at depth 0 and a node's children one deeper, so a node at depth 32 is
      // refused and at most 32 nodes nest.
      if (depth >= kMaxVdfDepth) return fail(tr("nodes nested too deep"));
      return items(out.children, depth + 1);
    case 0x01: out.kind = VdfKind::kString; return text(out.value);
    case 0x02: out.kind = VdfKind::kInt32; return raw(4, out.value);
    case 0x07: out.kind = VdfKind::kInt64; return raw(8, out.value);
    default: break;
  }
  return false;  // unreachable: items() checks the kind first
}

// Items until the 0x08 that ends their list.
bool Reader::items(std::vector<VdfItem>& out, int depth) {
  // Unknown kinds are refused before anything of the item is read, so every accepted item can be
  // written back byte for byte.
  while (true) {
    if (at >= bytes.size()) return fail(tr("the file ends inside a node"));
    const char kind = bytes[at];
    if (kind == kEnd) {
      ++at;
      return true;
    }
    const uint8_t k = static_cast<uint8_t>(kind);
    if (k != 0x00 && k != 0x01 && k != 0x02 && k != 0x07) {
      return fail(trf("an entry of a kind we do not know (%d)", static_cast<int>(k)));
    }
    ++at;
    // The item is appended before it is read, so a failure leaves a half-filled tree; parseVdf
    // returns nothing in that case.
    out.emplace_back();
    if (!item(kind, out.back(), depth)) return false;
  }
}

void writeItems(const std::vector<VdfItem>& items, std::string& out) {
  for (const VdfItem& item : items) {
    // The enum's values are the file's kind bytes, so this writes each kind exactly as it was
    // read.
    out += static_cast<char>(item.kind);
    out += item.key;
    out += '\0';
    switch (item.kind) {
      case VdfKind::kNode: writeItems(item.children, out); break;
      case VdfKind::kString: out += item.value; out += '\0'; break;
      case VdfKind::kInt32:
      case VdfKind::kInt64: out += item.value; break;
    }
  }
  out += kEnd;
}

}  // namespace

std::optional<VdfDocument> parseVdf(std::string_view bytes, std::string& error) {
  Reader reader;
  reader.bytes = bytes;
  VdfDocument document;
  if (!reader.items(document.items, 0)) {
    error = reader.error;
    return std::nullopt;
  }
  // The top list must be the last thing in the file: even one byte after its closing 0x08 makes
  // the whole file refused.
  if (reader.at != bytes.size()) {
    reader.fail(tr("bytes after the end of the list"));
    error = reader.error;
    return std::nullopt;
  }
  return document;
}

std::string writeVdf(const VdfDocument& document) {
  std::string out;
  writeItems(document.items, out);
  return out;
}

VdfItem vdfString(std::string key, std::string text) {
  VdfItem item;
  item.kind = VdfKind::kString;
  item.key = std::move(key);
  item.value = std::move(text);
  return item;
}

VdfItem vdfInt32(std::string key, int32_t number) {
  VdfItem item;
  item.kind = VdfKind::kInt32;
  item.key = std::move(key);
  const uint32_t u = static_cast<uint32_t>(number);
  // Writes the value little-endian: 1 becomes 01 00 00 00 and -1 becomes FF FF FF FF.
  for (int i = 0; i < 4; ++i) item.value += static_cast<char>((u >> (8 * i)) & 0xFF);
  return item;
}

VdfItem vdfNode(std::string key, std::vector<VdfItem> children) {
  VdfItem item;
  item.kind = VdfKind::kNode;
  item.key = std::move(key);
  item.children = std::move(children);
  return item;
}

const VdfItem* findVdfItem(const VdfItem& node, std::string_view key) {
  // Both sides are lowered, so "appname" finds "AppName". The first match in file order wins.
  const std::string wanted = lowerAscii(key);
  for (const VdfItem& child : node.children) {
    if (lowerAscii(child.key) == wanted) return &child;
  }
  return nullptr;
}

int32_t vdfInt32Value(const VdfItem& item) {
  // A stored 0, another kind and a value of the wrong size all read as 0.
  if (item.kind != VdfKind::kInt32 || item.value.size() != 4) return 0;
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(item.value[i])) << (8 * i);
  return static_cast<int32_t>(u);
}

}  // namespace launcher
