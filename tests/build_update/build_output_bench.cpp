// Benchmark of one read of build_output.txt while it grows: the whole-file read
// against the incremental reader the launcher uses, at several file sizes.
//   build_output_bench <folder for the file>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/progress_reader.h"

using namespace launcher;

namespace {

// A build's typical output: step lines, progress lines and compiler chatter.
void growTo(const std::filesystem::path& file, size_t bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  size_t size = std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0;
  for (int n = 0; size < bytes; ++n) {
    std::string line = n % 50 == 0 ? "STEP Compiling unit " + std::to_string(n / 50) + "\n"
                     : n % 10 == 0 ? "PROGRESS " + std::to_string(n % 101) + "\n"
                                   : "cc -O2 -c recompiled/func_" + std::to_string(n) + ".cpp -o obj/func.o\n";
    out << line;
    size += line.size();
  }
}

template <typename Read>
double microsecondsPerRead(Read read, int repeats) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) read();
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / repeats;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: build_output_bench <folder>\n");
    return 1;
  }
  const std::filesystem::path file = std::filesystem::path(argv[1]) / "build_output.txt";
  std::filesystem::remove(file);
  std::printf("%-10s %18s %22s %8s\n", "file size", "whole read (us)", "incremental read (us)", "same");
  ProgressFileReader reader;
  for (const size_t size : {size_t(64) << 10, size_t(1) << 20, size_t(10) << 20}) {
    growTo(file, size);
    reader.read(file);  // catches up with what was written so far, as the running launcher has
    // A read every 0.3 s sees what was appended since the last one: a few lines.
    const double whole = microsecondsPerRead([&] { readWholeProgressFile(file); }, 20);
    const double incremental = microsecondsPerRead(
        [&] {
          std::ofstream(file, std::ios::binary | std::ios::app) << "PROGRESS 50\ncc -c one_more.cpp\n";
          reader.read(file);
        },
        2000);
    const bool same = reader.read(file) == readWholeProgressFile(file);
    std::printf("%7zu KiB %18.1f %22.1f %8s\n", size >> 10, whole, incremental, same ? "yes" : "NO");
  }
  std::filesystem::remove(file);
  return 0;
}
