// eos.ini: found beside the launcher, else in the game folder; read one key
// at a time with its own line rules (comment test on the raw first character,
// keys case-sensitive, first line wins, quotes trimmed off). Values can hold
// the player's client secret, so nothing here ever prints what it reads.
#include "coop/eos_ini.h"

#include "settings/install_layout.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "common/files.h"
#include "base/text.h"

namespace launcher {

namespace {

// Blanks and quotes go from both ends of a key and of a value.
constexpr std::string_view kTrimmed = " \t\r\"";

bool existsQuietly(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// The value of the first line whose key is `key`, or empty.
std::string valueInText(std::string_view text, const std::string& key) {
  for (const std::string_view line : splitLines(text)) {
    // The comment test looks at the line as written, before any trimming.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    if (trimAnyOf(line.substr(0, eq), kTrimmed) != key) continue;
    return std::string(trimAnyOf(line.substr(eq + 1), kTrimmed));
  }
  return {};
}

}  // namespace

std::filesystem::path findEosIniIn(const std::filesystem::path& launcherFolder,
                                   const std::filesystem::path& gameExecutable) {
  const std::filesystem::path beside = launcherFolder / "eos.ini";
  if (existsQuietly(beside)) return beside;
  if (!gameExecutable.empty()) {
    const std::filesystem::path inGameFolder = gameFolderOf(gameExecutable) / "eos.ini";
    if (existsQuietly(inGameFolder)) return inGameFolder;
  }
  return {};
}

std::filesystem::path findEosIni(const std::filesystem::path& gameExecutable) {
  return findEosIniIn(launcherFolder(), gameExecutable);
}

std::string readEosSetting(const std::filesystem::path& eosIni, const char* envName, const std::string& key) {
  if (envName != nullptr) {
    const char* override = std::getenv(envName);
    if (override != nullptr && *override != '\0') return override;  // verbatim, blanks included
  }
  if (eosIni.empty()) return {};
  const ReadResult file = readOutsideFile(eosIni, {.maxBytes = kEosIniMaxBytes});
  return file.ok() ? valueInText(file.bytes, key) : std::string();
}

bool installEosIni(const std::filesystem::path& from) {
  return copyPrivateFile(from, eosIniFile(), kEosIniMaxBytes);
}

}  // namespace launcher
