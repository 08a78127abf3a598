// libFuzzer target for the rewrite of one mod.ini key (setIniValue). The input
// is the key, a NUL byte, the value, a NUL byte and the file's old text. Checked:
// the rewrite succeeds, the file then reads the value (on one line, trimmed) for
// the key, and every other key keeps the value it had. Keys the launcher could
// not write as the key of a line (upper case, blanks at an end, '=', a line
// break, a comment mark first) are skipped: the Mods page writes only
// "enabled" and "priority".
#include <cstdint>
#include <string>

#include "base/text.h"
#include "fuzz_support.h"
#include "mods/mod_ini.h"

using namespace launcher;

namespace {

bool writableKey(const std::string& key) {
  return !key.empty() && key == lowerAscii(trimBlanks(key)) && key.find_first_of("=\n\r") == std::string::npos &&
         key[0] != ';' && key[0] != '#';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto file = fuzz::scratchPath("mod.ini");
  const auto parts = fuzz::splitParts(fuzz::asText(data, size), '\0', 3);
  const std::string& key = parts[0];
  const std::string& value = parts[1];
  if (!writableKey(key)) return 0;

  FUZZ_CHECK(fuzz::writeFile(file, parts[2]));
  IniMap expected = readModIni(file);
  expected.insert_or_assign(key, std::string(trimBlanks(oneLine(value))));
  FUZZ_CHECK(setIniValue(file, key, value));
  FUZZ_CHECK(readModIni(file) == expected);

  // Setting the value it already has changes nothing more.
  const IniMap once = readModIni(file);
  FUZZ_CHECK(setIniValue(file, key, value));
  FUZZ_CHECK(readModIni(file) == once);
  return 0;
}
