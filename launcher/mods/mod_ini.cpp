// mod.ini: read with the launcher.ini reader, updated one key at a time. An
// update rewrites the whole file through replaceFileText, so a failed write
// (a full disk, a read-only file) leaves the old file as it was.
#include "mods/mod_ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class ReadResult { Missing, Read, Refused };

// The whole file when it is a regular file of at most kModIniMaxBytes that we
// may read. Opened without blocking: a pipe swapped in after the status query
// must not hang the frame loop.
ReadResult readSmallFile(const fs::path& file, std::string& text) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Refused;
  if (!S_ISREG(st.st_mode) || static_cast<uintmax_t>(st.st_size) > kModIniMaxBytes) return ReadResult::Refused;
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ReadResult::Refused;
  text.clear();
  char block[16384];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(block, static_cast<size_t>(n));
    if (text.size() > kModIniMaxBytes) {  // it grew while we read
      ok = false;
      break;
    }
  }
  ::close(fd);
  return ok ? ReadResult::Read : ReadResult::Refused;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool keyMatches(std::string_view line, const std::string& key) {
  const std::string_view trimmed = trim(line);
  if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') return false;
  const size_t eq = trimmed.find('=');
  if (eq == std::string_view::npos) return false;
  const std::string_view name = trim(trimmed.substr(0, eq));
  if (name.size() != key.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    if (c != key[i]) return false;
  }
  return true;
}

// Lines as getline gives them: a final "\n" ends the last line rather than
// starting an empty one. One carriage return is dropped from each line's end.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// A line break inside the key or the value would split our one line in two.
std::string oneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

}  // namespace

IniMap readModIni(const fs::path& file) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(file, ec);
  if (ec || size > kModIniMaxBytes) return {};
  return readIniFile(file);
}

bool setIniValue(const fs::path& file, const std::string& key, const std::string& value) {
  std::string text;
  // A file we cannot read would otherwise be rewritten as a single line,
  // losing everything else in it.
  if (readSmallFile(file, text) == ReadResult::Refused) return false;

  const std::string newLine = oneLine(key) + " = " + oneLine(value);
  std::string out;
  out.reserve(text.size() + newLine.size() + 2);
  // Every line with the key gets the value: readers take the last one, so
  // changing only the first of two would change nothing they see.
  bool replaced = false;
  for (const std::string_view line : splitLines(text)) {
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
