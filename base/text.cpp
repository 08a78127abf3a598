// The shared text rules: trimming, lines, leading integers and ASCII case.
// Everything works on string_view and copies only where a caller needs a string.
#include "base/text.h"

#include <algorithm>
#include <limits>

std::string_view trimBlanks(std::string_view text) { return trimAnyOf(text, kBlankChars); }

std::string_view trimTrailingBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view trimAnyOf(std::string_view text, std::string_view chars) {
  const size_t first = text.find_first_not_of(chars);
  // When every byte is one of chars, or the text is empty, nothing is kept.
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(chars);
  // "  ab " gives first 2 and last 3, so substr(2, 2) is "ab".
  return text.substr(first, last - first + 1);
}

std::string_view firstLine(std::string_view text) { return text.substr(0, text.find('\n')); }

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    // The rest after the last line feed becomes the final line; a text ending in a line feed
    // leaves an empty view and the loop stops, so "a\nb\n" gives two lines.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

LeadingInt parseLeadingInt(std::string_view text, size_t from) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  LeadingInt number;
  number.end = from;
  size_t i = from;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';
  const size_t digits = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<uint64_t>(text[i] - '0');
    // The test finds that magnitude * 10 + digit would pass kMax before computing it; once held at
    // kMax, every later digit keeps it there.
    number.magnitude = number.magnitude > (kMax - digit) / 10 ? kMax : number.magnitude * 10 + digit;
  }
  // Blanks or a sign with no digit after them consume nothing: end goes back to from and negative
  // is reset, so " -x" reads as not found.
  if (i == digits) return LeadingInt{.end = from};
  number.found = true;
  number.end = i;
  return number;
}

int64_t LeadingInt::value() const {
  constexpr uint64_t kLargest = std::numeric_limits<int64_t>::max();
  if (!negative) return static_cast<int64_t>(std::min(magnitude, kLargest));
  // Negating a magnitude above INT64_MAX would overflow; 2^63 is exactly INT64_MIN, and anything
  // larger is held there.
  if (magnitude > kLargest) return std::numeric_limits<int64_t>::min();
  return -static_cast<int64_t>(magnitude);
}

int64_t LeadingInt::clamped(int64_t low, int64_t high) const { return std::clamp(value(), low, high); }

std::string oneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = lowerAscii(c);
  return lower;
}
