// A progress run: a child whose output file the frame loop re-reads for its
// STEP and PROGRESS lines, showing the last step and percentage in a bar. The
// build and the disc setup are each one; what happens when one ends is theirs.
// Touched only by the frame loop.
#pragma once

#include <filesystem>
#include <string>

#include "common/progress_reader.h"
#include "process/child_process.h"

namespace launcher {

struct ProgressRun {
  ChildProcess child;                // empty when nothing runs
  std::filesystem::path outputFile;  // where the child writes its progress lines
  ProgressFileReader reader;         // reads only what was appended since the last read
  std::string stepText;              // the last step read, or the run's first words before one
  float progress = 0.0f;             // the last percentage read, 0..1
  double lastReadTime = 0.0;         // frame-loop clock at the last read of the output file
  double readInterval = 0.3;         // seconds between two reads while the child runs

  bool running() const { return static_cast<bool>(child); }

  // Ready for a new child writing into `output`: no step or percentage read
  // yet, the bar showing `firstStep`, the next poll reading at once.
  void restart(const std::filesystem::path& output, const std::string& firstStep, double interval);

  // When the output is read next (frame-loop clock).
  double nextRead() const { return lastReadTime + readInterval; }

  // Re-reads the output when a read is due, or at once when the child has
  // ended (`ended`), so that the end is always judged on the complete output.
  // False when no read was due; otherwise the step and percentage follow
  // what was read, and `summary` holds it.
  bool readWhenDue(double now, bool ended, ProgressSummary& summary);
};

}  // namespace launcher
