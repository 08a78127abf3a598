// The settings record and launcher.ini: the option tables, the key = value
// reader (also used for mod.ini), the value rules and the file's exact text.
// Reading never fails and writing never reports; a bad value falls back.
#include "settings/settings.h"

#include "settings/install_layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>

namespace {

constexpr const char* kFileHeader = "; Quillon launcher settings (written by QuillonLauncher.exe)";

// ---------------------------------------------------------------------------
// Value helpers

// The C locale's white space, spelled out so that neither the locale nor a
// byte above 0x7F (negative as a char) can change the answer.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string trim(const std::string& s) {
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && isBlank(s[begin])) ++begin;
  while (end > begin && isBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

std::string asciiLower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads an optionally signed run of decimal digits at s[pos], after leading
// blanks, the way strtol and sscanf's %d start. Returns false when no digit
// follows; otherwise stores the number, saturated at the 64-bit limits so that
// any length of digits is safe, and moves pos past it.
bool readDecimal(const std::string& s, size_t& pos, int64_t& out) {
  size_t i = pos;
  while (i < s.size() && isBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  if (i >= s.size() || !isDigit(s[i])) return false;
  constexpr int64_t kLimit = INT64_MAX / 10 - 9;
  int64_t magnitude = 0;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    if (magnitude < kLimit) magnitude = magnitude * 10 + (s[i] - '0');
  }
  out = negative ? -magnitude : magnitude;
  pos = i;
  return true;
}

// The leading integer as strtol reads it (no digits gives 0), clamped.
int32_t parseClampedInt(const std::string& value, int32_t low, int32_t high) {
  size_t pos = 0;
  int64_t number = 0;
  if (!readDecimal(value, pos, number)) number = 0;
  if (number < low) return low;
  if (number > high) return high;
  return static_cast<int32_t>(number);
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
  size_t pos = 0;
  int64_t width = 0;
  int64_t height = 0;
  const bool read = readDecimal(value, pos, width) && pos < value.size() && value[pos++] == 'x' &&
                    readDecimal(value, pos, height);
  if (read && width >= 320 && height >= 224 && width <= INT32_MAX && height <= INT32_MAX) {
    s.window_auto = false;
    s.window_width = static_cast<int32_t>(width);
    s.window_height = static_cast<int32_t>(height);
    return;
  }
  s.window_auto = true;
  s.window_width = LauncherSettings{}.window_width;
  s.window_height = LauncherSettings{}.window_height;
}

// ---------------------------------------------------------------------------
// Writing helpers

// A text setting is written as held, but a line break inside it would end the
// line early and let the rest pose as a line of its own (another key, even);
// we write a blank in its place so the file keeps one line per key.
std::string oneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

void addLine(std::string& out, const char* key, const std::string& value) {
  out += key;
  out += " = ";
  out += value;
  out += '\n';
}

const char* boolText(bool b) { return b ? "true" : "false"; }

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// When launcher.ini is a symbolic link we replace the file it points to, as a
// write through the link would, and keep the link.
std::filesystem::path replacementTarget(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(file, ec)) return file;
  const std::filesystem::path target = std::filesystem::weakly_canonical(file, ec);
  return ec ? file : target;
}

// A new, empty file "<target>.<pid>-<n>.tmp" created with the usual 0666 less
// the umask; returns its descriptor and name, or -1.
int createTempBeside(const std::filesystem::path& target, std::string& name) {
  for (int n = 0; n < 100; ++n) {
    name = target.string() + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The new file must look like the old one: same owner and group (a launcher
// once started with sudo must not leave a launcher.ini the player can no longer
// write) and the same permissions. False when that cannot be done.
bool takeOverOwnerAndMode(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0;
}

bool writeInPlace(const std::filesystem::path& target, const std::string& text) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = writeAll(fd, text);
  return ::close(fd) == 0 && ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading

IniMap readIniFile(const std::filesystem::path& path) {
  IniMap map;
  // Only a regular file (links followed): a pipe left where mod.ini should be
  // would otherwise stop the launcher at start-up, waiting for a writer.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return map;
  std::ifstream in(path, std::ios::binary);
  if (!in) return map;
  std::string raw;
  while (std::getline(in, raw, '\n')) {
    const std::string line = trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    map.insert_or_assign(asciiLower(trim(line.substr(0, eq))), trim(line.substr(eq + 1)));
  }
  return map;
}

bool parseIniBool(const std::string& value) {
  const std::string v = asciiLower(trim(value));
  return !(v == "0" || v == "false" || v == "no" || v == "off");
}

LauncherSettings settingsFromIni(const IniMap& ini) {
  LauncherSettings s;
  auto text = [&](const char* key, std::string& field) {
    if (auto it = ini.find(key); it != ini.end()) field = it->second;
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
  return s;
}

LauncherSettings loadSettingsFrom(const std::filesystem::path& file) {
  return settingsFromIni(readIniFile(file));
}

LauncherSettings loadSettings() { return loadSettingsFrom(settingsFile()); }

// ---------------------------------------------------------------------------
// Writing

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
  return out;
}

bool copyPrivateFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  std::string data;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  close(in);
  // mkstemp creates the file with mode 0600 whatever the umask, under a name
  // nobody else can have planted; the rename replaces a link, never follows it.
  std::string temp = (to.parent_path() / ".eos.ini.XXXXXX").string();
  const int out = mkstemp(temp.data());
  if (out < 0) return false;
  const bool written = writeAll(out, data) && fsync(out) == 0;
  const bool closed = close(out) == 0;
  if (!written || !closed || std::rename(temp.c_str(), to.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

// We do not truncate the file in place: the new text goes into a temporary
// file beside it, which is flushed to disk and then renamed over the old one,
// so a crash or a full disk leaves either the old file or the new one, whole.
// An existing file that we may not write stays untouched, as it would with a
// plain write. We fall back to writing in place only where the rename cannot
// work: for something that is not a regular file (a link to /dev/null, say),
// for a writable file in a folder where we cannot create files, and for one
// owned by someone else, whose owner a rename would change.
bool replaceFileText(const std::filesystem::path& file, const std::string& text) {
  const std::filesystem::path target = replacementTarget(file);

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    if (!S_ISREG(old.st_mode)) return writeInPlace(target, text);
  }

  std::string temp;
  const int fd = createTempBeside(target, temp);
  if (fd < 0) {
    const bool folderClosed = errno == EACCES || errno == EPERM;
    return exists && folderClosed && writeInPlace(target, text);
  }
  if (exists && !takeOverOwnerAndMode(fd, old)) {
    ::close(fd);
    ::unlink(temp.c_str());
    return writeInPlace(target, text);
  }
  bool ok = writeAll(fd, text);
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool saveSettingsTo(const std::filesystem::path& file, const LauncherSettings& settings) {
  return replaceFileText(file, formatSettingsFile(settings));
}

void saveSettings(const LauncherSettings& settings) { saveSettingsTo(settingsFile(), settings); }

void restoreDefaultSettings(LauncherSettings& settings) {
  LauncherSettings defaults;
  defaults.elf = settings.elf;
  settings = std::move(defaults);
}
