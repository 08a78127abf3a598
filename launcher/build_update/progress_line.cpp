// Writing side of the build progress protocol.
#include "build_update/progress_line.h"

#include <algorithm>

namespace progress {

std::string formatProgressLine(int percent) {
  // Out-of-range values are held at the ends rather than rejected, so 150 gives "PROGRESS 100\n"
  // and -5 gives "PROGRESS 0\n".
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
  // The flush is evaluated first, so it runs even after a short write; either failure returns
  // false.
  return std::fflush(out) == 0 && written;
}

}  // namespace progress
