// libFuzzer target for what the support file makes of outside text: the
// machine's /proc/cpuinfo, /etc/os-release and /proc/meminfo turned into
// system.txt, and the masking of every file. The input's parts (split at 0x00)
// are the three system texts, a join code, a co-op name, a home folder and a
// text to mask. Checked: system.txt always has its fixed lines, whatever the
// texts hold (outside text never adds a line); a join code of its own
// alphabet (A-Z, 0-9, '-'; four or more) never survives the masking; an
// empty mask changes nothing.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "support_file/support_file.h"

using namespace launcher;

namespace {

bool joinCodeAlphabet(const std::string& s) {
  return s.size() >= 4 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
         });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = fuzz::splitParts(fuzz::asText(data, size), '\0', 7);
  SystemSources sources;
  sources.cpuinfo = parts[0];
  sources.osRelease = parts[1];
  sources.meminfo = parts[2];
  const std::string text = systemText(sources, WindowFacts{});
  FUZZ_CHECK(std::count(text.begin(), text.end(), '\n') == 13);

  SecretMask mask;
  mask.secrets = {parts[3]};
  mask.names = {parts[4]};
  mask.home = parts[5];
  const std::string masked = maskSecrets(parts[6], mask);
  if (joinCodeAlphabet(parts[3])) FUZZ_CHECK(masked.find(parts[3]) == std::string::npos);
  FUZZ_CHECK(maskSecrets(parts[6], SecretMask{}) == parts[6]);
  return 0;
}
