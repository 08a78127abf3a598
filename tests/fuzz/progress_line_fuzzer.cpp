// libFuzzer target for the progress protocol's line reader and writer. The input
// is one line as a build or qln_setup might write it; its first four bytes also
// give a percentage and the whole input a step text. Checked: a progress line's
// fraction is a whole percent within 0..1, a message is trimmed and never starts
// a step or progress line by itself, and what formatProgressLine and
// formatStepLine write reads back as the percentage (held within 0..100) and as
// the text on one line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/progress_line.h"
#include "base/text.h"
#include "fuzz_support.h"

using progress::ProgressLine;

namespace {

std::string withoutLineFeed(std::string line) {
  FUZZ_CHECK(!line.empty() && line.back() == '\n');
  line.pop_back();
  FUZZ_CHECK(line.find('\n') == std::string::npos);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(fuzz::asText(data, size));
  const ProgressLine parsed = progress::classifyProgressLine(line);
  switch (parsed.kind) {
    case ProgressLine::kProgress: {
      FUZZ_CHECK(line.rfind("PROGRESS ", 0) == 0);
      FUZZ_CHECK(parsed.fraction >= 0.0f && parsed.fraction <= 1.0f);
      const float percent = parsed.fraction * 100.0f;
      FUZZ_CHECK(std::fabs(percent - std::round(percent)) < 1e-3f);
      break;
    }
    case ProgressLine::kStep:
      FUZZ_CHECK(line.rfind("STEP ", 0) == 0);
      FUZZ_CHECK(line.compare(5, parsed.text.size(), parsed.text) == 0);
      break;
    case ProgressLine::kMessage:
      FUZZ_CHECK(parsed.text == trimBlanks(parsed.text));
      FUZZ_CHECK(line.rfind("STEP ", 0) != 0 && line.rfind("PROGRESS ", 0) != 0);
      break;
  }

  int32_t percent = 0;
  std::memcpy(&percent, data, std::min(size, sizeof percent));
  const ProgressLine progressBack = progress::classifyProgressLine(withoutLineFeed(progress::formatProgressLine(percent)));
  FUZZ_CHECK(progressBack.kind == ProgressLine::kProgress);
  FUZZ_CHECK(progressBack.fraction == static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f);

  const ProgressLine stepBack = progress::classifyProgressLine(withoutLineFeed(progress::formatStepLine(line)));
  FUZZ_CHECK(stepBack.kind == ProgressLine::kStep);
  FUZZ_CHECK(stepBack.text == oneLine(line));
  return 0;
}
