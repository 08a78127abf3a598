// Figures for the launcher's benchmark. When QUILLON_BENCH_STATS names a file,
// the launcher writes there the wall-clock time of its first presented frame,
// and at exit the number of frames built and of those presented (a frame whose
// picture is already on screen is not), and the CPU time spent after the first
// frame, split into the launcher's own work (building the UI frame, and
// submitting its draw lists to the GL layer) and the rest (the GL driver and
// presentation). Without the variable nothing is measured or written.
#pragma once

#include <cstdint>
#include <string>

namespace launcher {

class BenchStats {
 public:
  BenchStats();
  // Around the UI work of a frame: kBuild from the backend's new frame to the
  // end of drawing, kSubmit for rendering the draw lists.
  enum Section { kBuild, kSubmit, kSectionCount };
  void begin(Section section);
  void end(Section section);
  void frameDone(bool shown);  // after a frame was built; shown: and presented
  void finish();     // at exit

 private:
  std::string file_;
  int64_t frames_ = 0;  // presented
  int64_t built_ = 0;
  double cpuAtFirstFrame_ = 0;
  int64_t firstFrameNs_ = 0;
  double sectionStart_[kSectionCount] = {};
  double sectionTotal_[kSectionCount] = {};
};

}  // namespace launcher
