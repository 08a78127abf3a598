// Writing side of the build progress protocol.
#include "base/progress_line.h"

#include <algorithm>

#include "base/text.h"

namespace progress {

ProgressLine classifyProgressLine(std::string_view line) {
  // Only one carriage return is dropped, before the prefix tests, so a line ending in CRLF
  // classifies like one ending in a bare line feed; a second one would stay in a step's text.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  ProgressLine result;
  if (line.substr(0, 5) == "STEP ") {
    result.kind = ProgressLine::kStep;
    result.text = std::string(line.substr(5));
  } else if (line.substr(0, 9) == "PROGRESS ") {
    result.kind = ProgressLine::kProgress;
    // The leading integer as strtol reads it, 0 when there is none, held within 0..100.
    const int64_t percent = parseLeadingInt(line.substr(9)).clamped(0, 100);
    // "PROGRESS 250" gives 1.0, "PROGRESS 42" gives 0.42, and "PROGRESS -5" or "PROGRESS x" give
    // 0.
    result.fraction = static_cast<float>(percent) / 100.0f;
  } else {
    result.kind = ProgressLine::kMessage;
    result.text = std::string(trimBlanks(line));
  }
  return result;
}

std::string formatProgressLine(int percent) {
  percent = std::clamp(percent, 0, 100);
  return "PROGRESS " + std::to_string(percent) + "\n";
}

std::string formatStepLine(const std::string& text) {
  return "STEP " + oneLine(text) + "\n";
}

namespace {

bool writeFlushed(std::FILE* out, const std::string& line) {
  const bool written = std::fwrite(line.data(), 1, line.size(), out) == line.size();
  // The flush is the left operand, so it runs even after a short fwrite and pushes out what was
  // buffered; a failure in either step gives false.
  return std::fflush(out) == 0 && written;
}

}  // namespace

bool writeProgressLine(std::FILE* out, int percent) { return writeFlushed(out, formatProgressLine(percent)); }

bool writeStepLine(std::FILE* out, const std::string& text) { return writeFlushed(out, formatStepLine(text)); }

}  // namespace progress
