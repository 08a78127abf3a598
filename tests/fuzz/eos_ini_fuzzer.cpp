// libFuzzer target for the eos.ini reader (readEosSetting). The input is a key,
// a NUL byte and the file's text. Checked: a value found is on one line with no
// blank or quote at either end, and the file holds it after the key; a line
// "key=value" put first wins over everything after it; an environment override
// is taken verbatim. Keys that could not stand as the key of a line (empty, a
// blank or quote at an end, '=', a line break, a comment mark first) are skipped.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/text.h"
#include "coop/eos_ini.h"
#include "fuzz_support.h"

using namespace launcher;

namespace {

constexpr std::string_view kTrimmed = " \t\r\"";
constexpr const char* kOverride = "QLN_FUZZ_EOS_SETTING";

bool usableKey(const std::string& key) {
  return !key.empty() && trimAnyOf(key, kTrimmed) == key && key.find_first_of("=\n") == std::string::npos &&
         key[0] != ';' && key[0] != '#';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto file = fuzz::scratchPath("eos.ini");
  const auto parts = fuzz::splitParts(fuzz::asText(data, size), '\0', 2);
  const std::string& key = parts[0];
  const std::string& text = parts[1];
  if (!usableKey(key)) return 0;

  FUZZ_CHECK(fuzz::writeFile(file, text));
  ::unsetenv(kOverride);
  const std::string value = readEosSetting(file, kOverride, key);
  if (!value.empty()) {
    FUZZ_CHECK(value.find('\n') == std::string::npos);
    FUZZ_CHECK(trimAnyOf(value, kTrimmed) == value);
    const size_t keyAt = text.find(key);
    FUZZ_CHECK(keyAt != std::string::npos && text.find(value, keyAt + key.size()) != std::string::npos);
  }

  FUZZ_CHECK(fuzz::writeFile(file, key + "=first\n" + text));
  FUZZ_CHECK(readEosSetting(file, kOverride, key) == "first");

  if (!text.empty() && text.find('\0') == std::string::npos) {
    ::setenv(kOverride, text.c_str(), 1);
    FUZZ_CHECK(readEosSetting(file, kOverride, key) == text);
    ::unsetenv(kOverride);
  }
  return 0;
}
