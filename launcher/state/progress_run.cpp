// A progress run's reads of its output file.
#include "state/progress_run.h"

namespace launcher {

// Clears the previous run's reader, step and progress, and sets lastReadTime to 0 so the next
// readWhenDue compares against a zero time.
void ProgressRun::restart(const std::filesystem::path& output, const std::string& firstStep, double interval) {
  outputFile = output;
  reader.reset();
  stepText = firstStep;
  progress = 0.0f;
  lastReadTime = 0.0;
  readInterval = interval;
}

bool ProgressRun::readWhenDue(double now, bool ended, ProgressSummary& summary) {
  // An ended run is read at once so its last output is not missed; otherwise, with interval 0.5
  // and a last read at 10.0, a call at 10.3 returns false.
  if (!ended && now - lastReadTime < readInterval) return false;
  lastReadTime = now;
  summary = reader.read(outputFile);
  // A summary without a step or fraction keeps the earlier ones shown.
  if (summary.hasStep) stepText = summary.step;
  if (summary.hasProgress) progress = summary.fraction;
  return true;
}

}  // namespace launcher
