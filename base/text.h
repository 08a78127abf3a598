// The small text rules both programs read their files and values with: the C
// locale's white space, trimming, lines, the leading integer as strtol reads it
// and ASCII case. Bytes above 0x7F are never blanks, digits or letters here,
// whatever the locale, so outside text cannot change the answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The C locale's white space: blank, tab, line feed, vertical tab, form feed,
// carriage return.
inline constexpr std::string_view kBlankChars = " \t\n\v\f\r";

constexpr bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The text without the blanks at either end (or only at its end).
std::string_view trimBlanks(std::string_view text);
std::string_view trimTrailingBlanks(std::string_view text);

// The text without any of `chars` at either end (eos.ini trims quotes too).
std::string_view trimAnyOf(std::string_view text, std::string_view chars);

// The text up to its first line feed (all of it when there is none).
std::string_view firstLine(std::string_view text);

// The lines as getline gives them: split at each line feed, which is not part
// of the line; a final line feed ends the last line rather than starting an
// empty one. Carriage returns stay where they are.
std::vector<std::string_view> splitLines(std::string_view text);

// The integer at the start of a text as strtol reads it in base 10: blanks,
// then one optional sign, then digits; whatever follows is left to the caller.
struct LeadingInt {
  bool found = false;     // at least one digit was read
  bool negative = false;
  uint64_t magnitude = 0; // the digits' value, held at UINT64_MAX instead of wrapping
  size_t end = 0;         // the position after the last digit; the start when none was found

  // The signed value, held within the 64-bit range; 0 when no digit was found.
  int64_t value() const;
  // value() held within low..high.
  int64_t clamped(int64_t low, int64_t high) const;
};
LeadingInt parseLeadingInt(std::string_view text, size_t from = 0);

// The text with each line feed and carriage return made a blank, so that it
// stays on the one line it is written on.
std::string oneLine(std::string_view text);

// ASCII upper-case letters made lower case; every other byte as it is.
constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string lowerAscii(std::string_view text);
