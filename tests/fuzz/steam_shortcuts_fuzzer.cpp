// libFuzzer target for the shortcuts.vdf reader (parseVdf). Checked: whatever
// it accepts writes back to the very same bytes; and when it is a list of
// shortcuts, adding ours keeps every byte before the list's end, adds exactly
// one entry, and adding it again changes nothing.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "steam/shortcuts_vdf.h"
#include "steam/steam_shortcut.h"

using namespace launcher;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(fuzz::asText(data, size));
  std::string error;
  std::optional<VdfDocument> document = parseVdf(bytes, error);
  if (!document) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(writeVdf(*document) == bytes);
  if (!isShortcutsDocument(*document, error)) return 0;

  SteamShortcut ours;
  ours.program = "/games/Quillon/QuillonLauncher";
  ours.startFolder = "/games/Quillon";
  const size_t before = document->items[0].children.size();
  uint32_t appId = 0;
  const bool added = addShortcut(*document, ours, "/grid", appId);
  const std::string changed = writeVdf(*document);
  if (added) {
    FUZZ_CHECK(document->items[0].children.size() == before + 1);
    FUZZ_CHECK(changed.compare(0, bytes.size() - 2, bytes, 0, bytes.size() - 2) == 0);
  } else {
    FUZZ_CHECK(changed == bytes);
  }
  std::optional<VdfDocument> again = parseVdf(changed, error);
  FUZZ_CHECK(again.has_value());
  uint32_t sameId = 0;
  FUZZ_CHECK(!addShortcut(*again, ours, "/grid", sameId));
  FUZZ_CHECK(writeVdf(*again) == changed);
  FUZZ_CHECK(sameId == appId || !added);
  return 0;
}
