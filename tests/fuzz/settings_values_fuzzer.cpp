// libFuzzer target for the settings value rules on any key/value map, as if a
// reader had handed over values it did not trim. The input is keys and values
// alternating, each ended by a NUL byte. Checked: the record holds only values
// the launcher can show, and formatSettingsFile read back gives the same record
// with its texts as a file can hold them (on one line, trimmed).
#include <algorithm>
#include <cstdint>
#include <string>

#include "base/text.h"
#include "fuzz_support.h"
#include "settings/settings.h"

using namespace launcher;

namespace {

bool inTable(int32_t index, const OptionTable& table) { return index >= 0 && index < table.size(); }

std::string asWritten(const std::string& text) { return std::string(trimBlanks(oneLine(text))); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto file = fuzz::scratchPath("launcher.ini");
  IniMap ini;
  std::string_view rest = fuzz::asText(data, size);
  while (!rest.empty()) {
    const auto parts = fuzz::splitParts(rest, '\0', 3);
    ini.insert_or_assign(parts[0], parts[1]);
    rest = rest.substr(std::min(rest.size(), parts[0].size() + parts[1].size() + 2));
  }

  const LauncherSettings s = settingsFromIni(ini);
  FUZZ_CHECK(inTable(s.renderer, kRendererOptions) && inTable(s.aspect, kAspectOptions) &&
             inTable(s.filter, kFilterOptions) && inTable(s.interlace, kInterlaceOptions) &&
             inTable(s.glyphs, kGlyphsOptions) && inTable(s.net_mode, kNetModeOptions));
  FUZZ_CHECK(s.scale >= 0 && s.scale <= 4 && s.volume >= 0 && s.volume <= 100);
  FUZZ_CHECK(s.net_delay >= 1 && s.net_delay <= 10);
  FUZZ_CHECK(s.window_auto || (s.window_width >= 320 && s.window_height >= 224));
  if (s.window_auto) {
    FUZZ_CHECK(s.window_width == LauncherSettings{}.window_width && s.window_height == LauncherSettings{}.window_height);
  }

  LauncherSettings expected = s;
  expected.elf = asWritten(s.elf);
  expected.net_name = asWritten(s.net_name);
  expected.net_code = asWritten(s.net_code);
  FUZZ_CHECK(fuzz::writeFile(file, formatSettingsFile(s)));
  FUZZ_CHECK(loadSettingsFrom(file) == expected);
  return 0;
}
