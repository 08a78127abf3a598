// Benchmark of the mod scan, which runs on the frame loop's thread: scanModsIn
// over (1) 50 mods of 2,000 files each (20 folders of 100 in files/) and
// (2) one mod whose files/ holds more than the 100,000-file cap. (1) is timed
// plain and with the conflict scan (every one of its files is in all 50 mods,
// the worst case), and so is the frame loop's part of the conflicts. The trees are
// built first and scanned once to warm the cache; then each is scanned
// `rounds` times and the fastest, median and slowest scans are printed.
// Goal: (1) within one 60 Hz frame, 16 ms. The launcher runs the scan on a
// worker thread (ModScanner), so the last figure is what the frame loop
// itself spends on one scan of (1): starting it and taking its result.
//
// Usage: mods_bench <work folder> [rounds]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "mods/mod_catalogue.h"
#include "mods/mod_conflicts.h"
#include "mods/mod_scan.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool makeEmptyFiles(const fs::path& folder, int count) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (int i = 0; i < count; ++i) {
    const std::string name = (folder / ("FILE" + std::to_string(i) + ".BIN")).string();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
  }
  return true;
}

bool makeMod(const fs::path& mod, int folders, int filesPerFolder) {
  for (int f = 0; f < folders; ++f) {
    if (!makeEmptyFiles(mod / "files" / ("DATA" + std::to_string(f)), filesPerFolder)) return false;
  }
  FILE* ini = std::fopen((mod / "mod.ini").c_str(), "w");
  if (!ini) return false;
  std::fputs("name = Bench mod\nversion = 1.0\nauthor = Quillon\npriority = 3\n", ini);
  return std::fclose(ini) == 0;
}

// Returns the scan times in milliseconds, sorted; checks the catalogue once.
std::vector<double> timeScans(const fs::path& mods, int rounds, size_t expectMods, int32_t expectFiles,
                              bool withConflicts = true) {
  const std::vector<ModInfo> warm = scanModsIn(mods, withConflicts);
  if (warm.size() != expectMods || warm.front().fileCount != expectFiles) {
    std::fprintf(stderr, "unexpected catalogue: %zu mods, %d files in the first\n", warm.size(),
                 warm.empty() ? -1 : warm.front().fileCount);
    std::exit(1);
  }
  std::vector<double> ms;
  for (int r = 0; r < rounds; ++r) {
    const Clock::time_point start = Clock::now();
    const std::vector<ModInfo> list = scanModsIn(mods, withConflicts);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (list.size() != expectMods) std::exit(1);
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

// Frame-loop time of background scans: startModScan plus every takeModScan
// call (polled every 0.5 ms, faster than any frame), in microseconds.
std::vector<double> timeBackgroundScans(const fs::path& mods, int rounds) {
  std::vector<double> us;
  for (int r = 0; r < rounds; ++r) {
    ModScanner scanner;
    std::vector<ModInfo> list;
    Clock::duration spent{};
    Clock::time_point start = Clock::now();
    startModScan(scanner, mods);
    spent += Clock::now() - start;
    for (bool done = false; !done;) {
      std::this_thread::sleep_for(std::chrono::microseconds(500));
      start = Clock::now();
      done = takeModScan(scanner, list);
      spent += Clock::now() - start;
    }
    us.push_back(std::chrono::duration<double, std::micro>(spent).count());
  }
  std::sort(us.begin(), us.end());
  return us;
}

// The frame loop's work after a switch or a priority changed: the conflicts
// of the whole list again, in milliseconds.
std::vector<double> timeConflicts(const fs::path& mods, int rounds) {
  std::vector<ModInfo> list = scanModsIn(mods);
  std::vector<double> ms;
  for (int r = 0; r < rounds; ++r) {
    list[static_cast<size_t>(r) % list.size()].priority = r;
    const Clock::time_point start = Clock::now();
    const auto conflicts = findModConflicts(list);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (conflicts.size() != list.size()) std::exit(1);
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

void report(const char* what, const std::vector<double>& ms) {
  std::printf("%-34s fastest %7.2f ms   median %7.2f ms   slowest %7.2f ms\n", what, ms.front(),
              ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mods_bench <work folder> [rounds]\n");
    return 2;
  }
  const fs::path work = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;

  const fs::path many = work / "many" / "mods";
  for (int m = 0; m < 50; ++m) {
    if (!makeMod(many / ("Mod " + std::to_string(m)), 20, 100)) return 1;
  }
  const fs::path huge = work / "huge" / "mods";
  if (!makeMod(huge / "Huge mod", 101, 1000)) return 1;

  const std::vector<double> plain = timeScans(many, rounds, 50, 2000, false);
  const std::vector<double> full = timeScans(many, rounds, 50, 2000);
  report("50 mods x 2,000 files, plain scan", plain);
  report("the same with the conflict scan", full);
  std::printf("%-34s %.2f (goal: under 2)\n", "conflict scan / plain, medians", full[full.size() / 2] / plain[plain.size() / 2]);
  report("conflicts after a switch (all 50 share every file)", timeConflicts(many, rounds));
  report("1 mod at the cap (101,000 files)", timeScans(huge, rounds, 1, kModFileCountCap));
  const std::vector<double> us = timeBackgroundScans(many, rounds);
  std::printf("%-34s fastest %7.0f us   median %7.0f us   slowest %7.0f us\n", "frame loop's share of (1)",
              us.front(), us[us.size() / 2], us.back());
  std::printf("goal: 50 mods x 2,000 files within one 60 Hz frame (16 ms); the launcher scans on a worker\n"
              "thread, so the frame loop's share is what a frame pays\n");
  return 0;
}
