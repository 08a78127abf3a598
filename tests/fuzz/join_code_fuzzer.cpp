// libFuzzer target for the join code's formatting, its paste rule and the code
// field's edit. The input is the text; its first byte also chooses whether the
// text grew, the cursor and the remembered length. Checked: a text of at most
// eight non-dash bytes comes out as those bytes upper-cased with at most one
// dash, after the fourth; a longer one comes back unchanged; formatting again
// changes nothing; a paste leaves no blank; text typed through the field's
// filter stays within 0-9, A-Z and the dash; the edit's cursor stays in the text.
#include <algorithm>
#include <cstdint>
#include <string>

#include "base/text.h"
#include "coop/join_code.h"
#include "fuzz_support.h"

using namespace launcher;

namespace {

std::string withoutDashes(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '-') out.push_back(c);
  }
  return out;
}

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void checkFormat(const std::string& text, bool growing) {
  const std::string code = formatJoinCode(text, growing);
  std::string bare = withoutDashes(text);
  if (bare.size() > 8) {
    FUZZ_CHECK(code == text);
    return;
  }
  std::transform(bare.begin(), bare.end(), bare.begin(), upperAscii);
  FUZZ_CHECK(withoutDashes(code) == bare);
  FUZZ_CHECK(code.size() <= 9);
  const size_t dash = code.find('-');
  FUZZ_CHECK(dash == std::string::npos || (dash == 4 && code.find('-', 5) == std::string::npos));
  FUZZ_CHECK(formatJoinCode(code, growing) == code);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(fuzz::asText(data, size));
  checkFormat(text, false);
  checkFormat(text, true);

  const std::string pasted = joinCodeFromPaste(text);
  FUZZ_CHECK(std::none_of(pasted.begin(), pasted.end(), isBlank));

  std::string typed;
  for (unsigned char c : text) {
    if (const unsigned accepted = filterJoinCodeChar(c); accepted != 0) typed.push_back(static_cast<char>(accepted));
  }
  const std::string typedCode = formatJoinCode(typed, true);
  FUZZ_CHECK(std::all_of(typedCode.begin(), typedCode.end(),
                         [](char c) { return c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }));

  const int choice = size > 0 ? data[0] : 0;
  const int cursor = choice % 16 - 2;
  const int remembered = static_cast<int>(text.size()) - (choice / 16) % 3 + 1;
  const JoinCodeEdit edit = editJoinCode(text, cursor, remembered);
  FUZZ_CHECK(edit.cursor >= 0 && edit.cursor <= static_cast<int>(edit.text.size()));
  FUZZ_CHECK(edit.changed == (edit.text != text));
  FUZZ_CHECK(edit.text == formatJoinCode(text, static_cast<int>(text.size()) > remembered));
  return 0;
}
