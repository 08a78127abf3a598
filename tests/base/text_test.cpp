// The shared text rules: which bytes are blanks, trimming (the blank set and
// eos.ini's own set), lines, the leading integer as strtol reads it (each rule
// some caller relies on: blanks, signs, holding instead of wrapping, the end
// position) and ASCII case.
#include "base/text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// isBlank must agree with std::isspace in the C locale for all 256 byte values, which accept
// exactly the six ASCII blanks.
TEST(IsBlank, MatchesTheCLocaleForEveryByte) {
  // The comparison is meaningful only in the C locale; other locales may let isspace accept bytes
  // above 0x7F.
  ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    // isspace gets the byte as 0..255, while isBlank gets it as a char, which is negative above
    // 0x7F where char is signed.
    EXPECT_EQ(isBlank(static_cast<char>(byte)), std::isspace(byte) != 0);
  }
  // Bytes above 0x7F arrive as negative chars; a no-break space (0xA0) and the
  // Latin-1 next line (0x85) are never blanks here.
  EXPECT_FALSE(isBlank('\xA0'));
  EXPECT_FALSE(isBlank('\x85'));
}

// Each row gives one input and the expected output of three trims. The last column uses the "
// \t\r\"" set that the eos.ini reading passes to trimAnyOf.
TEST(Trim, Table) {
  struct Case {
    const char* name;
    std::string text;
    std::string blanks;    // trimBlanks
    std::string trailing;  // trimTrailingBlanks
    std::string eos;       // trimAnyOf(text, " \t\r\"")
  };
  // For "only blanks", the eos set lacks \n. Trimming " \t\r\n" removes the leading " \t\r" and
  // then stops at \n from both sides, which leaves "\n".
  const Case cases[] = {
      {"nothing to trim", "a b", "a b", "a b", "a b"},
      {"all six blanks at both ends", " \t\n\v\f\rx y\r\f\v\n\t ", "x y", " \t\n\v\f\rx y", "\n\v\f\rx y\r\f\v\n"},
      {"only blanks", " \t\r\n", "", "", "\n"},
      {"empty", "", "", "", ""},
      {"quotes only go with eos.ini's set", "\"secret\" ", "\"secret\"", "\"secret\"", "secret"},
      {"a no-break space is not a blank", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
      {"NUL bytes are kept", "\0x\0"s, "\0x\0"s, "\0x\0"s, "\0x\0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trimBlanks(c.text), c.blanks);
    EXPECT_EQ(trimTrailingBlanks(c.text), c.trailing);
    EXPECT_EQ(trimAnyOf(c.text, " \t\r\""), c.eos);
  }
}

// splitLines and firstLine follow std::getline: no line for empty text, no empty line after a
// final line feed, and carriage returns kept.
TEST(Lines, SplitAsGetlineDoes) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string_view> lines;
  };
  const Case cases[] = {
      {"empty text has no line", "", {}},
      {"a last line without a line feed", "a\nb", {"a", "b"}},
      {"a final line feed starts no empty line", "a\n", {"a"}},
      {"empty lines in between count", "\n\na\n", {"", "", "a"}},
      {"carriage returns stay", "a\r\nb\r", {"a\r", "b\r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(splitLines(c.text), c.lines);
    // firstLine must equal the first split line, or be empty when there is none.
    EXPECT_EQ(firstLine(c.text), c.lines.empty() ? "" : c.lines.front());
  }
}

// `magnitude` is the unsigned digit value and `value()` the signed result. `end` is the index just
// past the last digit read.
TEST(ParseLeadingInt, ReadsAsStrtol) {
  constexpr uint64_t kMax = UINT64_MAX;
  struct Case {
    const char* name;
    std::string text;
    size_t from;
    bool found;
    bool negative;
    uint64_t magnitude;
    int64_t value;
    size_t end;
  };
  // Rows trace the strtol rules. In " \t\v\f\r\n-7 frames", six blanks and the sign put the end at
  // 8. "-0" keeps its sign with a value of 0. Too many digits hold magnitude at UINT64_MAX, and
  // value() at INT64_MAX or INT64_MIN. 4294967346 is 2^32 + 50, which catches a 32-bit truncation.
  const Case cases[] = {
      {"plain", "42", 0, true, false, 42, 42, 2},
      {"blanks, a sign, then text after", " \t\v\f\r\n-7 frames", 0, true, true, 7, -7, 8},
      {"plus sign", "+7", 0, true, false, 7, 7, 2},
      {"minus zero keeps its sign", "-0", 0, true, true, 0, 0, 2},
      {"from a position", "1920x1080", 5, true, false, 1080, 1080, 9},
      {"decimal only: 0x3 is 0", "0x3", 0, true, false, 0, 0, 1},
      {"stops at a decimal point", "2.9", 0, true, false, 2, 2, 1},
      {"largest magnitude", "18446744073709551615", 0, true, false, kMax, INT64_MAX, 20},
      {"held at the largest instead of wrapping", "99999999999999999999999999999", 0, true, false, kMax,
       INT64_MAX, 29},
      {"negative held at the smallest", "-99999999999999999999999999999", 0, true, true, kMax, INT64_MIN, 30},
      {"4294967346 does not wrap to 50", "4294967346", 0, true, false, 4294967346u, 4294967346, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LeadingInt n = parseLeadingInt(c.text, c.from);
    EXPECT_EQ(n.found, c.found);
    EXPECT_EQ(n.negative, c.negative);
    EXPECT_EQ(n.magnitude, c.magnitude);
    EXPECT_EQ(n.value(), c.value);
    EXPECT_EQ(n.end, c.end);
  }
}

// With no digit, nothing is consumed: not even leading blanks or a sign move `end`.
TEST(ParseLeadingInt, WithoutDigitsNothingIsRead) {
  const struct { const char* name; std::string text; } cases[] = {
      {"empty", ""},
      {"a word", "loud"},
      {"a sign alone", "-"},
      {"a blank between the sign and the digits", "- 5"},
      {"two signs", "+-5"},
      {"a no-break space before the digits", "\xA0" "5"},
      {"only blanks", " \t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LeadingInt n = parseLeadingInt(c.text, 0);
    EXPECT_FALSE(n.found);
    EXPECT_FALSE(n.negative);
    EXPECT_EQ(n.value(), 0);
    EXPECT_EQ(n.end, 0u) << "the position stays where it was";
    // clamped treats "not found" as 0, so clamping into [1, 10] gives 1.
    EXPECT_EQ(n.clamped(1, 10), 1) << "no digits read as 0, then clamped";
  }
}

// clamped limits value() to [low, high]. For example, 2147483648 is one past INT32_MAX and becomes
// INT32_MAX, while -2147483648 is exactly INT32_MIN and stays.
TEST(ParseLeadingInt, Clamped) {
  const struct { const char* text; int64_t low, high, expected; } cases[] = {
      {"150", 0, 100, 100},
      {"-5", 0, 100, 0},
      {"80 ; loud", 0, 100, 80},
      {"-99999999999999999999", INT32_MIN, INT32_MAX, INT32_MIN},
      {"2147483648", INT32_MIN, INT32_MAX, INT32_MAX},
      {"-2147483648", INT32_MIN, INT32_MAX, INT32_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The one-argument call reads from the start of the text, as the "80 ; loud" row shows.
    EXPECT_EQ(parseLeadingInt(c.text).clamped(c.low, c.high), c.expected);
  }
}

// Only A–Z change, in both the string and the char overload. Bytes from 0x80 up pass through, so
// UTF-8 sequences stay intact.
TEST(LowerAscii, OnlyAsciiLettersChange) {
  EXPECT_EQ(lowerAscii("GameScope 1.0 [AZ@]"), "gamescope 1.0 [az@]");
  // UTF-8 Ä and Latin-1 bytes in the upper half stay as they are.
  EXPECT_EQ(lowerAscii("K\xC3\x84Y \xC0\xDE"), "k\xC3\x84y \xC0\xDE");
  EXPECT_EQ(lowerAscii(""), "");
  EXPECT_EQ(lowerAscii('Q'), 'q');
  EXPECT_EQ(lowerAscii('\xC4'), '\xC4');
}

}  // namespace
