// libFuzzer target for the key = value reader of launcher.ini and mod.ini and
// the settings read from it. The input is the file. Checked: both readers give
// the same keys (lower case, trimmed, no line break, no '=') and trimmed values;
// the record read from it holds only values the launcher can show; and that
// record written by formatSettingsFile reads back as the same record.
#include <cstdint>
#include <string>

#include "base/text.h"
#include "fuzz_support.h"
#include "mods/mod_ini.h"
#include "settings/settings.h"

using namespace launcher;

namespace {

bool inTable(int32_t index, const OptionTable& table) { return index >= 0 && index < table.size(); }

void checkMap(const IniMap& ini) {
  for (const auto& [key, value] : ini) {
    FUZZ_CHECK(key == lowerAscii(trimBlanks(key)));
    FUZZ_CHECK(key.find_first_of("=\n") == std::string::npos);
    FUZZ_CHECK(value == trimBlanks(value));
    FUZZ_CHECK(value.find('\n') == std::string::npos);
  }
}

void checkRecord(const LauncherSettings& s) {
  FUZZ_CHECK(inTable(s.renderer, kRendererOptions));
  FUZZ_CHECK(inTable(s.aspect, kAspectOptions));
  FUZZ_CHECK(inTable(s.filter, kFilterOptions));
  FUZZ_CHECK(inTable(s.interlace, kInterlaceOptions));
  FUZZ_CHECK(inTable(s.glyphs, kGlyphsOptions));
  FUZZ_CHECK(inTable(s.net_mode, kNetModeOptions));
  FUZZ_CHECK(s.scale >= 0 && s.scale <= 4);
  FUZZ_CHECK(s.volume >= 0 && s.volume <= 100);
  FUZZ_CHECK(s.net_delay >= 1 && s.net_delay <= 10);
  FUZZ_CHECK(s.window_auto || (s.window_width >= 320 && s.window_height >= 224));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto file = fuzz::scratchPath("launcher.ini");
  FUZZ_CHECK(fuzz::writeFile(file, fuzz::asText(data, size)));
  const IniMap ini = readIniFile(file);
  checkMap(ini);
  FUZZ_CHECK(readModIni(file) == ini);

  const LauncherSettings settings = settingsFromIni(ini);
  checkRecord(settings);
  const std::string text = formatSettingsFile(settings);
  FUZZ_CHECK(fuzz::writeFile(file, text));
  const LauncherSettings again = loadSettingsFrom(file);
  FUZZ_CHECK(again == settings);
  FUZZ_CHECK(formatSettingsFile(again) == text);
  return 0;
}
