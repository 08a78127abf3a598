// The join code: formatting, the paste rule, the field's filter and edit rule
// with its cursor, and netplay_code.txt as the game leaves it.
#include "coop/join_code.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/temp_folder.h"

using namespace launcher;

namespace {

using testing_support::TempFolder;
using testing_support::writeFile;

TEST(FormatJoinCode, Table) {
  struct Case {
    const char* text;
    bool growing;
    const char* expected;
  };
  const Case cases[] = {
      {"", true, ""},
      {"a", true, "A"},
      {"abc", false, "ABC"},
      {"abcd", true, "ABCD-"},        // the fourth character brings the dash at once
      {"ABCD", false, "ABCD"},        // deleting back to four leaves no trailing dash
      {"ABCD-", false, "ABCD"},
      {"abcde", false, "ABCD-E"},
      {"ab-cd-ef", true, "ABCD-EF"},  // dashes anywhere are dropped first
      {"k7qz2m4p", true, "K7QZ-2M4P"},
      {"K7QZ-2M4P", false, "K7QZ-2M4P"},
      {"----", true, ""},
      {"abcd efg", true, "ABCD- EFG"},  // other bytes pass unchanged
      {"\xc3\xa9t\xc3\xa9", true, "\xc3\xa9T\xc3-\xa9"},  // bytes, not characters: non-ASCII passes
      // More than eight bytes without dashes: somebody's opaque code, as entered.
      {"abcdefghi", true, "abcdefghi"},
      {"abcd-efgh-i", true, "abcd-efgh-i"},
      {"0002a1b2c3d4e5f60718293a4b5c6d7e", true, "0002a1b2c3d4e5f60718293a4b5c6d7e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' growing=" + (c.growing ? "1" : "0"));
    EXPECT_EQ(formatJoinCode(c.text, c.growing), c.expected);
  }
}

TEST(JoinCodeFromPaste, WhitespaceGoesThenTheCodeIsFormatted) {
  struct Case {
    const char* clipboard;
    const char* expected;
  };
  const Case cases[] = {
      {"k7qz2m4p", "K7QZ-2M4P"},
      {"  K7QZ-2M4P\n", "K7QZ-2M4P"},
      {"\tk7qz 2m4p\r\n", "K7QZ-2M4P"},
      {"K7QZ\n2M4P", "K7QZ-2M4P"},
      {"\v\fab cd", "ABCD-"},
      {"", ""},
      {" \n ", ""},
      {"my code is k7qz2m4p", "mycodeisk7qz2m4p"},  // nine or more: only whitespace removed
      {" 0002a1b2 c3d4e5f6\n", "0002a1b2c3d4e5f6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clipboard);
    EXPECT_EQ(joinCodeFromPaste(c.clipboard), c.expected);
  }
}

TEST(FilterJoinCodeChar, AcceptsCodeCharactersOnly) {
  for (unsigned c = 0; c < 0x3000; ++c) {
    unsigned expected = 0;
    if (c >= 'a' && c <= 'z') expected = c - 32;
    else if (c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) expected = c;
    ASSERT_EQ(filterJoinCodeChar(c), expected) << "character " << c;
  }
}

// The field's edit rule as the player meets it: the text after the keys, the
// cursor there, and the length remembered from the previous edit.
TEST(EditJoinCode, CursorKeepsItsPlaceAmongTheCodeCharacters) {
  struct Case {
    const char* name;
    const char* text;
    int cursor;
    int remembered;
    const char* expected;
    int expectedCursor;
    bool changed;
  };
  const Case cases[] = {
      {"fourth character typed: dash and cursor after it", "ABCD", 4, 3, "ABCD-", 5, true},
      {"fifth character lands after the dash", "ABCD-E", 6, 5, "ABCD-E", 6, false},
      {"dash deleted after the fourth: stays deleted", "ABCD", 4, 5, "ABCD", 4, false},
      {"fifth typed without a dash", "ABCDE", 5, 4, "ABCD-E", 6, true},
      {"typed in the middle", "ABXCD-EF", 3, 7, "ABXC-DEF", 3, true},
      {"cursor before the moved dash steps over it", "ABCXD-EF", 4, 7, "ABCX-DEF", 5, true},
      {"dash deleted in a full code", "ABCDEFGH", 4, 9, "ABCD-EFGH", 5, true},
      {"character deleted before the dash", "ABC-EFGH", 3, 9, "ABCE-FGH", 3, true},
      {"cursor at the start", "abcd", 0, 0, "ABCD-", 0, true},
      {"ninth character: left as typed", "ABCD-EFGHI", 10, 9, "ABCD-EFGHI", 10, false},
      {"cursor past the end is held at the end", "ABCD", 99, 3, "ABCD-", 5, true},
      {"negative cursor counts as the start", "ABCD", -3, 3, "ABCD-", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JoinCodeEdit edit = editJoinCode(c.text, c.cursor, c.remembered);
    EXPECT_EQ(edit.text, c.expected);
    EXPECT_EQ(edit.cursor, c.expectedCursor);
    EXPECT_EQ(edit.changed, c.changed);
  }
}

TEST(ReadNetplayCode, FirstLineWithoutTrailingWhitespace) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"one line", "K7QZ-2M4P\n", "K7QZ-2M4P"},
      {"no newline", "K7QZ-2M4P", "K7QZ-2M4P"},
      {"carriage return and more lines", "K7QZ-2M4P\r\nsecond\r\nthird\r\n", "K7QZ-2M4P"},
      {"trailing blanks and tabs", "K7QZ-2M4P \t \n", "K7QZ-2M4P"},
      {"leading blanks are kept", "  K7QZ\n", "  K7QZ"},
      {"empty first line", "\nK7QZ-2M4P\n", ""},
      {"empty file", "", ""},
      {"long first line is cut", std::string(1000, 'A') + "\n", nullptr},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeFile(dir / "netplay_code.txt", c.bytes));
    const std::string code = readNetplayCode(dir / "netplay_code.txt");
    if (c.expected) EXPECT_EQ(code, c.expected);
    else EXPECT_EQ(code, std::string(kNetplayCodeMaxBytes, 'A'));
  }
}

TEST(ReadNetplayCode, WhatIsNotAReadableFileGivesNothing) {
  TempFolder dir;
  EXPECT_EQ(readNetplayCode(dir / "missing.txt"), "");
  EXPECT_EQ(readNetplayCode(dir.path()), "") << "a folder";
  // A named pipe with no writer would block a plain open for ever.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(readNetplayCode(dir / "pipe"), "");
}

}  // namespace
