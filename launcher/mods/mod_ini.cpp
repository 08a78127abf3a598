// mod.ini: read with the launcher.ini reader, updated one key at a time. An
// update rewrites the whole file through replaceFileText, so a failed write
// (a full disk, a read-only file) leaves the old file as it was.
#include "mods/mod_ini.h"

#include <string_view>
#include <vector>

#include "common/files.h"
#include "base/text.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

bool keyMatches(std::string_view line, const std::string& key) {
  const std::string_view trimmed = trimBlanks(line);
  if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') return false;
  const size_t eq = trimmed.find('=');
  if (eq == std::string_view::npos) return false;
  return lowerAscii(trimBlanks(trimmed.substr(0, eq))) == key;
}

}  // namespace

IniMap readModIni(const fs::path& file) { return readIniFile(file, kModIniMaxBytes); }

bool setIniValue(const fs::path& file, const std::string& key, const std::string& value) {
  // A file we cannot read would otherwise be rewritten as a single line,
  // losing everything else in it; a missing one is made.
  const ReadResult old = readOutsideFile(file, {.maxBytes = kModIniMaxBytes});
  if (!old.ok() && old.status != ReadStatus::kMissing) return false;
  const std::string& text = old.bytes;

  // A line break inside the key or the value would split our one line in two.
  const std::string newLine = oneLine(key) + " = " + oneLine(value);
  std::string out;
  out.reserve(text.size() + newLine.size() + 2);
  // Every line with the key gets the value: readers take the last one, so
  // changing only the first of two would change nothing they see.
  bool replaced = false;
  for (std::string_view line : splitLines(text)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // one carriage return goes
    if (keyMatches(line, key)) {
      out += newLine;
      replaced = true;
    } else {
      out += line;
    }
    out += '\n';
  }
  if (!replaced) out += newLine + "\n";
  return replaceFileText(file, out);
}

bool writeModEnabled(const fs::path& modFolder, bool enabled) {
  return setIniValue(modFolder / "mod.ini", "enabled", enabled ? "true" : "false");
}

bool writeModPriority(const fs::path& modFolder, int32_t priority) {
  return setIniValue(modFolder / "mod.ini", "priority", std::to_string(priority));
}

}  // namespace launcher
