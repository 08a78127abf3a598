// Reading the serial and region of a disc.
#include "setup/disc_serial.h"

#include "base/text.h"
#include "base/translate.h"

namespace setup {

namespace {

struct RegionPrefix {
  const char* prefix;
  const char* region;
};

// The publishers' prefixes of PlayStation 2 serials: S for Sony's licensed discs,
// then L (third party) or C (Sony), then the region letter and a kind letter.
constexpr RegionPrefix kRegions[] = {
    {"sles", N_("Europe")},        {"sces", N_("Europe")},        {"sled", N_("Europe")},
    {"slus", N_("North America")}, {"scus", N_("North America")}, {"slps", N_("Japan")},
    {"slpm", N_("Japan")},         {"scps", N_("Japan")},
};

// The serial's name as it may be shown: printable ASCII only, at most 64 bytes.
std::string printable(std::string_view name) {
  std::string out;
  for (char c : name.substr(0, 64)) {
    const auto b = static_cast<unsigned char>(c);
    out += (b < 0x20 || b > 0x7E) ? '?' : c;
  }
  return out;
}

}  // namespace

std::string_view regionOfSerial(std::string_view serial) {
  if (serial.size() < 4) return N_("unknown region");
  const std::string prefix = lowerAscii(serial.substr(0, 4));
  for (const RegionPrefix& r : kRegions) {
    if (prefix == r.prefix) return r.region;
  }
  return N_("unknown region");

}

std::optional<std::string> bootSerial(std::string_view systemCnf) {
  for (std::string_view line : splitLines(systemCnf)) {
    line = trimBlanks(line);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // "BOOT2" alone: a first-generation PlayStation disc says "BOOT".
    if (lowerAscii(trimBlanks(line.substr(0, equals))) != "boot2") continue;
    std::string_view path = trimBlanks(line.substr(equals + 1));
    // cdrom0:\FOLDER\SLUS_209.46;1 -> SLUS_209.46
    if (const size_t colon = path.find(':'); colon != std::string_view::npos) path.remove_prefix(colon + 1);
    if (const size_t sep = path.find_last_of("\\/"); sep != std::string_view::npos) path.remove_prefix(sep + 1);
    if (const size_t semicolon = path.find(';'); semicolon != std::string_view::npos) path = path.substr(0, semicolon);
    path = trimBlanks(path);
    if (path.empty()) return std::nullopt;
    return printable(path);
  }
  return std::nullopt;
}

}  // namespace setup
