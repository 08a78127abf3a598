// eos.ini: found beside the launcher, else in the game folder; read one key
// at a time with its own line rules (comment test on the raw first character,
// keys case-sensitive, first line wins, quotes trimmed off). Values can hold
// the player's client secret, so nothing here ever prints what it reads.
#include "coop/eos_ini.h"

#include "settings/install_layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace {

constexpr std::string_view kTrimmed = " \t\r\"";

bool existsQuietly(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

std::string_view trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kTrimmed);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kTrimmed);
  return text.substr(first, last - first + 1);
}

// The whole file, if it is a regular one: a named pipe or a device standing
// where eos.ini should be would otherwise hang the launcher or fill its memory.
bool readRegularFile(const std::filesystem::path& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char block[4096];
  while (ok) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes.append(block, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok;
}

// The value of the first line whose key is `key`, or empty.
std::string valueInText(std::string_view text, const std::string& key) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

    // The comment test looks at the line as written, before any trimming.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    if (trim(line.substr(0, eq)) == key) return std::string(trim(line.substr(eq + 1)));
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
  std::string bytes;
  if (eosIni.empty() || !readRegularFile(eosIni, bytes)) return {};
  return valueInText(bytes, key);
}
