// The co-op join code: eight characters from 0-9 and A-Z shown as "XXXX-XXXX".
// The game makes the code and writes it to netplay_code.txt; the launcher only
// formats what the player types or pastes, and reads that file. A longer text
// is somebody's opaque code and is left as entered.
#pragma once

#include <filesystem>
#include <string>

namespace launcher {

// Dashes dropped and ASCII letters upper-cased; when that leaves more than 8
// bytes the text comes back unchanged. A dash goes after the 4th byte when
// there are more than 4, or exactly 4 and the text just grew (`growing`).
std::string formatJoinCode(const std::string& text, bool growing);

// The clipboard text with every whitespace character removed, then formatted
// as a growing text.
std::string joinCodeFromPaste(const std::string& clipboard);

// The character filter of the code field: 0 rejects the character, otherwise
// the character to enter (lower-case letters become upper-case).
unsigned filterJoinCodeChar(unsigned c);

// One edit of the code field, after the player's keys have changed its text.
struct JoinCodeEdit {
  std::string text;
  int cursor = 0;
  bool changed = false;  // `text` differs from the field's text: replace it
};
// `rememberedLength` is the length after the previous edit; the text grew
// when it is longer now. The cursor keeps its place among the non-dash
// characters and steps over a dash that follows it.
JoinCodeEdit editJoinCode(const std::string& text, int cursor, int rememberedLength);

// The first line of netplay_code.txt without trailing whitespace; empty when
// the file is missing, unreadable or not a regular file. At most
// kNetplayCodeMaxBytes of the line are read: the file is read every frame.
inline constexpr size_t kNetplayCodeMaxBytes = 255;
std::string readNetplayCode(const std::filesystem::path& file);

}  // namespace launcher
