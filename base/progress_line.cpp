// Writing side of the build progress protocol.
#include "base/progress_line.h"

#include <algorithm>
#include <cstdint>

namespace progress {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The leading base-10 integer as strtol reads it (white space, one sign, digits),
// 0 when there is none; clamped to 0..100 as it is read, so no length overflows.
int leadingPercent(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = std::min<int64_t>(value * 10 + (s[i] - '0'), 1000);
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<int64_t>(value, 0, 100));
}

}  // namespace

ProgressLine classifyProgressLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  ProgressLine result;
  if (line.substr(0, 5) == "STEP ") {
    result.kind = ProgressLine::kStep;
    result.text = std::string(line.substr(5));
  } else if (line.substr(0, 9) == "PROGRESS ") {
    result.kind = ProgressLine::kProgress;
    result.fraction = static_cast<float>(leadingPercent(line.substr(9))) / 100.0f;
  } else {
    result.kind = ProgressLine::kMessage;
    result.text = std::string(trim(line));
  }
  return result;
}

std::string formatProgressLine(int percent) {
  percent = std::clamp(percent, 0, 100);
  return "PROGRESS " + std::to_string(percent) + "\n";
}

std::string formatStepLine(const std::string& text) {
  std::string line = "STEP ";
  for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  return line;
}

bool writeProgressLine(std::FILE* out, int percent) {
  const std::string line = formatProgressLine(percent);
  const bool written = std::fwrite(line.data(), 1, line.size(), out) == line.size();
  return std::fflush(out) == 0 && written;
}

}  // namespace progress
