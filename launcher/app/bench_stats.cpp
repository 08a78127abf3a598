// Benchmark figures of the launcher, written only on request.
#include "app/bench_stats.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace launcher {

namespace {

int64_t realtimeNs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time of the calling thread: the GL driver's own threads do not count.
double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

}  // namespace

void BenchStats::begin(Section section) {
  if (!file_.empty()) sectionStart_[section] = threadCpuSeconds();
}

void BenchStats::end(Section section) {
  // The first frame builds the font atlas; it counts towards the start-up, not the idle frame.
  if (!file_.empty() && frames_ > 0) sectionTotal_[section] += threadCpuSeconds() - sectionStart_[section];
}

BenchStats::BenchStats() {
  if (const char* file = std::getenv("QUILLON_BENCH_STATS")) file_ = file;
}

void BenchStats::frameDone(bool shown) {
  if (file_.empty()) return;
  ++built_;
  if (shown && frames_++ == 0) {
    firstFrameNs_ = realtimeNs();
    cpuAtFirstFrame_ = cpuSeconds();
  }
}

void BenchStats::finish() {
  if (file_.empty()) return;
  std::FILE* out = std::fopen(file_.c_str(), "w");
  if (!out) return;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::fprintf(out, "first_frame_realtime_ns %lld\n", static_cast<long long>(firstFrameNs_));
  std::fprintf(out, "frames %lld\n", static_cast<long long>(frames_));
  std::fprintf(out, "frames_built %lld\n", static_cast<long long>(built_));
  std::fprintf(out, "cpu_seconds_after_first_frame %.6f\n", cpuSeconds() - cpuAtFirstFrame_);
  std::fprintf(out, "build_cpu_seconds %.6f\n", sectionTotal_[kBuild]);
  std::fprintf(out, "submit_cpu_seconds %.6f\n", sectionTotal_[kSubmit]);
  std::fprintf(out, "max_rss_kb %ld\n", usage.ru_maxrss);
  std::fclose(out);
}

}  // namespace launcher
