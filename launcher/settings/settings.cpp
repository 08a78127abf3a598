// The settings record and launcher.ini: the option tables, the key = value
// reader (also used for mod.ini), the value rules and the file's exact text.
// Reading never fails and writing never reports; a bad value falls back.
#include "settings/settings.h"

#include "settings/install_layout.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

#include "common/files.h"
#include "base/text.h"
#include "base/translate.h"

namespace launcher {

namespace {

constexpr const char* kFileHeader = "; Quillon launcher settings (written by QuillonLauncher.exe)";

// ---------------------------------------------------------------------------
// Value helpers

// The leading integer as strtol reads it (no digits gives 0), clamped.
int32_t parseClampedInt(const std::string& value, int32_t low, int32_t high) {
  return static_cast<int32_t>(parseLeadingInt(value).clamped(low, high));
}

int32_t parseOption(const std::string& value, const OptionTable& table) {
  for (int i = 0; i < table.size(); ++i) {
    if (value == table.values[i]) return i;
  }
  return 0;
}

const char* optionValue(const OptionTable& table, int32_t index) {
  // A record edited out of range still writes a value the next start can read:
  // the table's default.
  if (index < 0 || index >= table.size()) index = 0;
  return table.values[index];
}

// "%dx%d" as sscanf reads it: blanks may precede each number, the lower-case x
// must follow the first number at once, and the rest is ignored. A number that
// does not fit an int is not read.
void parseWindow(const std::string& value, LauncherSettings& s) {
  const LeadingInt width = parseLeadingInt(value);
  const bool x = width.found && width.end < value.size() && value[width.end] == 'x';
  const LeadingInt height = x ? parseLeadingInt(value, width.end + 1) : LeadingInt{};
  if (height.found && width.value() >= 320 && height.value() >= 224 && width.value() <= INT32_MAX &&
      height.value() <= INT32_MAX) {
    s.window_auto = false;
    s.window_width = static_cast<int32_t>(width.value());
    s.window_height = static_cast<int32_t>(height.value());
    return;
  }
  s.window_auto = true;
  s.window_width = LauncherSettings{}.window_width;
  s.window_height = LauncherSettings{}.window_height;
}

// ---------------------------------------------------------------------------
// Writing helpers

void addLine(std::string& out, const char* key, const std::string& value) {
  out += key;
  out += " = ";
  out += value;
  out += '\n';
}

const char* boolText(bool b) { return b ? "true" : "false"; }

// ---------------------------------------------------------------------------
// Reading helpers

// One line of key = value text into the map; comments and other lines are skipped.
void takeIniLine(std::string_view raw, IniMap& map) {
  const std::string_view line = trimBlanks(raw);
  if (line.empty() || line[0] == ';' || line[0] == '#') return;
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  map.insert_or_assign(lowerAscii(trimBlanks(line.substr(0, eq))), std::string(trimBlanks(line.substr(eq + 1))));
}

// A line cut at kIniLineMaxBytes counts only when it could be a key line: a
// long comment or a line without "=" in its kept part is skipped as a whole.
bool overlongLineMatters(std::string_view kept) {
  const std::string_view line = trimBlanks(kept);
  return !line.empty() && line[0] != ';' && line[0] != '#' && line.find('=') != std::string_view::npos;
}

// Reads the open file line by line into the map. False when a read failed or
// a key line was too long to keep (the file is then not read whole).
bool readIniLines(int fd, IniMap& map, int& error) {
  std::string line;
  bool overlong = false;
  char block[65536];
  for (;;) {
    const ssize_t n = readRetrying(fd, block, sizeof block);
    if (n < 0) {
      error = errno;
      return false;
    }
    if (n == 0) break;
    std::string_view rest(block, static_cast<size_t>(n));
    while (!rest.empty()) {
      const size_t end = rest.find('\n');
      const std::string_view part = rest.substr(0, end);
      const size_t room = kIniLineMaxBytes - line.size();
      if (part.size() > room) overlong = true;
      line.append(part.substr(0, std::min(room, part.size())));
      if (end == std::string_view::npos) break;
      if (overlong && overlongLineMatters(line)) {
        error = EFBIG;
        return false;
      }
      if (!overlong) takeIniLine(line, map);
      line.clear();
      overlong = false;
      rest.remove_prefix(end + 1);
    }
  }
  if (overlong && overlongLineMatters(line)) {
    error = EFBIG;
    return false;
  }
  if (!overlong) takeIniLine(line, map);
  return true;
}

std::string unreadableReason(ReadStatus status, int error) {
  if (status == ReadStatus::kNotRegular) return tr("it is not a regular file");
  if (error == EFBIG) return tr("a setting's line is too long");
  return std::strerror(error);
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading

IniMap readIniFile(const std::filesystem::path& path, size_t maxBytes) {
  const ReadResult file = readOutsideFile(path, {.maxBytes = maxBytes});
  IniMap map;
  if (!file.ok()) return map;
  for (const std::string_view raw : splitLines(file.bytes)) takeIniLine(raw, map);
  return map;
}

SettingsRead readSettingsFile(const std::filesystem::path& file) {
  SettingsRead read;
  struct stat st {};
  ReadStatus status = ReadStatus::kFailed;
  const int fd = openOutsideFile(file, st, status);
  if (fd < 0) {
    const int error = errno;
    if (status == ReadStatus::kMissing) return read;
    read.unreadable = true;
    read.reason = unreadableReason(status, error);
    return read;
  }
  IniMap map;
  int error = 0;
  const bool whole = readIniLines(fd, map, error);
  ::close(fd);
  if (!whole) {
    read.unreadable = true;
    read.reason = unreadableReason(ReadStatus::kFailed, error);
    return read;
  }
  read.settings = settingsFromIni(map);
  return read;
}

bool parseIniBool(const std::string& value) {
  const std::string v = lowerAscii(trimBlanks(value));
  return !(v == "0" || v == "false" || v == "no" || v == "off");
}

LauncherSettings settingsFromIni(const IniMap& ini) {
  LauncherSettings s;
  // A text holds what launcher.ini can hold: the writer makes a carriage
  // return inside a value a blank, so the reader does too, and the record
  // saved and read again stays the same.
  auto text = [&](const char* key, std::string& field) {
    if (auto it = ini.find(key); it != ini.end()) field = oneLine(it->second);
  };
  auto flag = [&](const char* key, bool& field) {
    if (auto it = ini.find(key); it != ini.end()) field = parseIniBool(it->second);
  };
  auto integer = [&](const char* key, int32_t& field, int32_t low, int32_t high) {
    if (auto it = ini.find(key); it != ini.end()) field = parseClampedInt(it->second, low, high);
  };
  auto option = [&](const char* key, int32_t& field, const OptionTable& table) {
    if (auto it = ini.find(key); it != ini.end()) field = parseOption(it->second, table);
  };

  text("elf", s.elf);
  option("renderer", s.renderer, kRendererOptions);
  integer("scale", s.scale, 0, 4);
  flag("fullscreen", s.fullscreen);
  if (auto it = ini.find("window"); it != ini.end()) parseWindow(it->second, s);
  option("aspect", s.aspect, kAspectOptions);
  option("filter", s.filter, kFilterOptions);
  flag("vsync", s.vsync);
  flag("framegen", s.framegen);
  option("interlace", s.interlace, kInterlaceOptions);
  flag("hd_textures", s.hd_textures);
  flag("branding", s.branding);
  option("glyphs", s.glyphs, kGlyphsOptions);
  flag("audio", s.audio);
  integer("volume", s.volume, 0, 100);
  flag("rumble", s.rumble);
  flag("steam_input", s.steam_input);
  flag("mods", s.mods);
  flag("fps60", s.fps60);
  flag("show_console", s.show_console);
  option("net_mode", s.net_mode, kNetModeOptions);
  text("net_name", s.net_name);
  text("net_code", s.net_code);
  integer("net_delay", s.net_delay, 1, 10);
  flag("deck_scale", s.deck_scale);
  // A language the launcher does not speak reads as the desktop's choice.
  if (auto it = ini.find("language"); it != ini.end()) {
    for (const LanguageInfo& known : knownLanguages()) {
      if (it->second == known.code) s.language = known.code;
    }
  }
  return s;
}

LauncherSettings loadSettingsFrom(const std::filesystem::path& file) { return readSettingsFile(file).settings; }

LauncherSettings loadSettings() { return loadSettingsFrom(settingsFile()); }

// ---------------------------------------------------------------------------
// Writing

// Texts are written as held, but a line break inside one would end the line
// early and let the rest pose as a line of its own (another key, even), so
// oneLine writes a blank in its place: the file keeps one line per key.
std::string formatSettingsFile(const LauncherSettings& s) {
  std::string out = kFileHeader;
  out += '\n';
  addLine(out, "elf", oneLine(s.elf));
  addLine(out, "renderer", optionValue(kRendererOptions, s.renderer));
  addLine(out, "scale", std::to_string(s.scale));
  addLine(out, "fullscreen", boolText(s.fullscreen));
  addLine(out, "window",
          s.window_auto ? "auto"
                        : std::to_string(s.window_width) + "x" + std::to_string(s.window_height));
  addLine(out, "aspect", optionValue(kAspectOptions, s.aspect));
  addLine(out, "filter", optionValue(kFilterOptions, s.filter));
  addLine(out, "vsync", boolText(s.vsync));
  addLine(out, "framegen", boolText(s.framegen));
  addLine(out, "interlace", optionValue(kInterlaceOptions, s.interlace));
  addLine(out, "hd_textures", boolText(s.hd_textures));
  addLine(out, "branding", boolText(s.branding));
  addLine(out, "glyphs", optionValue(kGlyphsOptions, s.glyphs));
  addLine(out, "audio", boolText(s.audio));
  addLine(out, "volume", std::to_string(s.volume));
  addLine(out, "rumble", boolText(s.rumble));
  addLine(out, "steam_input", boolText(s.steam_input));
  addLine(out, "mods", boolText(s.mods));
  addLine(out, "fps60", boolText(s.fps60));
  addLine(out, "show_console", boolText(s.show_console));
  addLine(out, "net_mode", optionValue(kNetModeOptions, s.net_mode));
  addLine(out, "net_name", oneLine(s.net_name));
  addLine(out, "net_code", oneLine(s.net_code));
  addLine(out, "net_delay", std::to_string(s.net_delay));
  addLine(out, "deck_scale", boolText(s.deck_scale));
  addLine(out, "language", oneLine(s.language));
  return out;
}

int saveSettingsReporting(const std::filesystem::path& file, const LauncherSettings& settings) {
  return replaceFileText(file, formatSettingsFile(settings), {.ownerOnly = true}).error;
}

bool saveSettingsTo(const std::filesystem::path& file, const LauncherSettings& settings) {
  return saveSettingsReporting(file, settings) == 0;
}

void saveSettings(const LauncherSettings& settings) { saveSettingsTo(settingsFile(), settings); }

std::string settingsSaveFailureText(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return tr("the disk is full. Free some space.");
    case EISDIR: return tr("launcher.ini is a folder. Move it away.");
    case EACCES:
    case EPERM: return tr("launcher.ini may not be written. Check its permissions.");
    case EROFS: return tr("the launcher's folder is read-only.");

    default: return std::string(std::strerror(error)) + ".";
  }
}

// ---------------------------------------------------------------------------
// Stray temporary files

namespace {

// The pid in "<name>.<pid>-<n>.tmp", or 0 when `entry` is not of that form.
pid_t tempFileOwner(const std::string& entry, const std::string& name) {
  const std::string prefix = name + ".";
  if (entry.size() <= prefix.size() + 4 || !entry.starts_with(prefix) || !entry.ends_with(".tmp")) {
    return 0;
  }
  const std::string middle = entry.substr(prefix.size(), entry.size() - prefix.size() - 4);
  const size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size() || dash > 9) return 0;
  for (size_t i = 0; i < middle.size(); ++i) {
    if (i != dash && (middle[i] < '0' || middle[i] > '9')) return 0;
  }
  return static_cast<pid_t>(std::strtol(middle.c_str(), nullptr, 10));
}

// The command name of a live process ("" when there is none).
std::string processName(pid_t pid) {
  const ReadResult comm = readOutsideFile("/proc/" + std::to_string(pid) + "/comm", {.maxBytes = 64});
  return comm.ok() ? std::string(trimBlanks(comm.bytes)) : std::string();
}

}  // namespace

int removeStraySettingsTemps(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path target = file;
  if (std::filesystem::is_symlink(file, ec)) target = std::filesystem::weakly_canonical(file, ec);
  if (ec) return 0;
  // A launcher running now is named as we are; its save is its own business.
  const std::string ourName = processName(::getpid());
  const std::string name = target.filename().string();
  int removed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), ec)) {
    const pid_t pid = tempFileOwner(entry.path().filename().string(), name);
    if (pid <= 0 || pid == ::getpid() || !entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
    const std::string running = processName(pid);
    if (!running.empty() && running == ourName) continue;
    if (std::filesystem::remove(entry.path(), ec)) ++removed;
  }
  return removed;
}

void restoreDefaultSettings(LauncherSettings& settings) {
  LauncherSettings defaults;
  defaults.elf = settings.elf;
  settings = std::move(defaults);
}

}  // namespace launcher
