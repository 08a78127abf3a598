// Benchmark of the Mods page with a large catalogue: real frames of the home
// screen with the Mods tab open, built in-process by the UI harness (no
// window, no GPU), over 10, 1,000 and 10,000 mods. The frames are built as
// the launcher builds them, without the page tests' text log (Dear ImGui's
// list clipper draws every row while a log is being taken). Each mod has a name, a
// version, an author and a description, so every row is a full one. Prints
// the fastest, median and slowest frame in milliseconds. Goal: under 1 ms of
// UI work per frame at 10,000 mods.
//
// Usage: mods_page_bench [frames]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<ModInfo> makeCatalogue(int count) {
  std::vector<ModInfo> mods;
  mods.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    ModInfo mod;
    char name[32];
    std::snprintf(name, sizeof name, "Mod %05d", i);
    mod.folderName = mod.name = name;
    mod.path = std::string("mods/") + name;
    mod.version = "1.0";
    mod.author = "Bench";
    mod.description = "Replaces a few textures and one file of the town, with a longer line than most.";
    mod.fileCount = i % 7;
    mod.textureCount = i % 3;
    mod.priority = i % 10;
    mods.push_back(std::move(mod));
  }
  return mods;
}

// Frame times in milliseconds, sorted; the first frames (layout settling,
// glyphs being baked) are left out.
std::vector<double> timeFrames(int modCount, int frames) {
  UiHarness ui(1.0f, ImVec2(1280, 800));
  ui.state.forcedTab = 3;  // Mods
  ui.state.modList = makeCatalogue(modCount);
  ui.frames(5);
  std::vector<double> ms;
  for (int f = 0; f < frames; ++f) {
    const Clock::time_point start = Clock::now();
    ui.frame();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  if (ui.find("##on") == nullptr) {
    std::fprintf(stderr, "no mod row on the page\n");
    std::exit(1);
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  std::printf("Mods page, one frame of the home screen (%d frames each)\n", frames);
  std::printf("%8s %10s %10s %10s\n", "mods", "fastest", "median", "slowest");
  for (int count : {10, 1000, 10000}) {
    const std::vector<double> ms = timeFrames(count, frames);
    std::printf("%8d %8.3f ms %7.3f ms %7.3f ms\n", count, ms.front(), ms[ms.size() / 2], ms.back());
  }
  std::printf("goal: median under 1 ms at 10000 mods\n");
  return 0;
}
