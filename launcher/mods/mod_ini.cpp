// mod.ini: read with the launcher.ini reader, updated one key at a time. An
// update rewrites the whole file through replaceFileText, so a failed write
// (a full disk, a read-only file) leaves the old file as it was.
#include "mods/mod_ini.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "base/text.h"
#include "base/translate.h"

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

// Why a mod.ini could not be rewritten, as the end of a sentence.
std::string whyNotWritten(const fs::path& file) {
  const ReadResult old = readOutsideFile(file, {.maxBytes = kModIniMaxBytes});
  switch (old.status) {
    case ReadStatus::kNotRegular: return tr("it is not a regular file");
    case ReadStatus::kTooLarge: return tr("it is larger than 1 MiB");
    case ReadStatus::kFailed: return std::strerror(old.error != 0 ? old.error : EIO);
    default: break;
  }
  // Readable (or missing): the folder or the file refused the new text.
  if (::access(file.parent_path().c_str(), W_OK) != 0) return std::strerror(errno);
  if (old.ok() && ::access(file.c_str(), W_OK) != 0) return std::strerror(errno);
  return tr("the disk may be full");
}

void noteWrite(ModInfo& mod, bool written) {
  const fs::path file = mod.path / "mod.ini";
  if (written) {
    mod.editError.clear();
    return;
  }
  // TRANSLATORS: %1$s is the mod's folder, %2$s why its mod.ini could not be saved.
  mod.editError = trf("Could not save mods/%s/mod.ini (%s). Fix the file, then press Refresh.", mod.folderName.c_str(),
                      whyNotWritten(file).c_str());

  // The box and the field show what the file says, not what we failed to write.
  const IniMap ini = readModIni(file);
  const auto enabled = ini.find("enabled");
  mod.enabled = enabled == ini.end() || parseIniBool(enabled->second);
  const auto priority = ini.find("priority");
  mod.priority = priority == ini.end() ? 0
                                       : static_cast<int32_t>(parseLeadingInt(priority->second).clamped(INT32_MIN, INT32_MAX));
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

namespace launcher {

void changeModEnabled(ModInfo& mod, bool enabled) {
  mod.enabled = enabled;
  noteWrite(mod, writeModEnabled(mod.path, enabled));
}

void changeModPriority(ModInfo& mod, int32_t priority) {
  mod.priority = priority;
  noteWrite(mod, writeModPriority(mod.path, priority));
}

int32_t changeAllModsEnabled(std::vector<ModInfo>& mods, bool enabled) {
  int32_t written = 0;
  for (ModInfo& mod : mods) {
    if (mod.enabled == enabled && mod.editError.empty()) continue;
    changeModEnabled(mod, enabled);
    if (mod.enabled == enabled && mod.editError.empty()) ++written;
  }
  return written;
}

}  // namespace launcher
