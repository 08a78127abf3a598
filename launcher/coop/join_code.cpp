// Join-code formatting, the code field's filter and edit rule, and the one
// file the game writes for us (netplay_code.txt).
#include "coop/join_code.h"

#include "common/files.h"
#include "base/text.h"

namespace launcher {

namespace {

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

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
    if (!isBlank(c)) compact.push_back(c);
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

// Only a regular file, opened without blocking: a pipe standing in the file's
// place must not stall the frame. A read error gives no code, never part of one.
std::string readNetplayCode(const std::filesystem::path& file) {
  const ReadResult start = readOutsideFile(file, {.maxBytes = kNetplayCodeMaxBytes, .cutAtLimit = true});
  if (!start.ok()) return {};
  return std::string(trimTrailingBlanks(firstLine(start.bytes)));
}

}  // namespace launcher
