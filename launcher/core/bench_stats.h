// Figures for the launcher's benchmark. When QUILLON_BENCH_STATS names a file,
// the launcher writes there the wall-clock time of its first presented frame,
// and at exit the number of frames and the CPU time spent after the first
// frame. Without the variable nothing is measured or written.
#pragma once

#include <cstdint>
#include <string>

class BenchStats {
 public:
  BenchStats();
  void frameDone();  // after a frame was presented
  void finish();     // at exit

 private:
  std::string file_;
  int64_t frames_ = 0;
  double cpuAtFirstFrame_ = 0;
  int64_t firstFrameNs_ = 0;
};
