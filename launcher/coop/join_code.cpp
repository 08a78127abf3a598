// Join-code formatting, the code field's filter and edit rule, and the one
// file the game writes for us (netplay_code.txt).
#include "coop/join_code.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::string formatJoinCode(const std::string& text, bool growing) {
  std::string code;
  code.reserve(text.size() + 1);
  for (char c : text) {
    if (c != '-') code.push_back(upperAscii(c));
  }
  if (code.size() > 8) return text;
  if (code.size() > 4 || (code.size() == 4 && growing)) code.insert(4, 1, '-');
  return code;
}

std::string joinCodeFromPaste(const std::string& clipboard) {
  std::string compact;
  for (char c : clipboard) {
    if (!isWhitespace(c)) compact.push_back(c);
  }
  return formatJoinCode(compact, true);
}

unsigned filterJoinCodeChar(unsigned c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return c;
  return 0;
}

JoinCodeEdit editJoinCode(const std::string& text, int cursor, int rememberedLength) {
  JoinCodeEdit edit;
  if (cursor < 0) cursor = 0;
  if (cursor > static_cast<int>(text.size())) cursor = static_cast<int>(text.size());
  int before = 0;  // non-dash characters before the cursor
  for (int i = 0; i < cursor; ++i) {
    if (text[i] != '-') ++before;
  }
  edit.text = formatJoinCode(text, static_cast<int>(text.size()) > rememberedLength);
  edit.changed = edit.text != text;
  if (!edit.changed) {
    edit.cursor = cursor;
    return edit;
  }
  int pos = 0;
  const int size = static_cast<int>(edit.text.size());
  while (before > 0 && pos < size) {
    if (edit.text[pos] != '-') --before;
    ++pos;
  }
  while (pos < size && edit.text[pos] == '-') ++pos;
  edit.cursor = pos;
  return edit;
}

std::string readNetplayCode(const std::filesystem::path& file) {
  // Non-blocking open and a regular-file test: a pipe standing in the file's
  // place must not stall the frame.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st {};
  std::string line;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char block[kNetplayCodeMaxBytes];
    bool done = false;
    while (!done && line.size() < kNetplayCodeMaxBytes) {
      const ssize_t n = ::read(fd, block, kNetplayCodeMaxBytes - line.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) line.clear();
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        if (block[i] == '\n') {
          done = true;
          break;
        }
        line.push_back(block[i]);
      }
    }
  }
  ::close(fd);
  while (!line.empty() && isWhitespace(line.back())) line.pop_back();
  return line;
}
