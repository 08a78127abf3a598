// The memory-card backup's cost with cards of realistic size: two 8 MiB card
// files and a few hundred small save files. Prints figures, asserts nothing.
// Usage: saves_bench <work folder> [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "saves/save_backup.h"
#include "saves/save_jobs.h"

namespace {

using namespace launcher;
using Clock = std::chrono::steady_clock;

// Milliseconds since start, with fractions, read from the steady clock so a change of the wall
// clock cannot skew a figure.
double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void writeBytes(const fs::path& file, size_t size, unsigned seed) {
  fs::create_directories(file.parent_path());
  std::string bytes(size, '\0');
  // Each byte mixes its index with the seed, so files of the same size differ when their seeds
  // differ; at index 0 only the seed term is left, e.g. seed 1 gives 131.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(((i * 2654435761u) >> 13) ^ (seed * 131u));
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void makeCards(const fs::path& game) {
  for (int card = 0; card < kCardCount; ++card) {
    const fs::path folder = game / kCardNames[card];
    // 8u << 20 is 8,388,608 bytes: one 8 MiB card file per card, seeded with the card's index.
    writeBytes(folder / "Mcd00.ps2", 8u << 20, static_cast<unsigned>(card));
    // 150 saves per card go into ten folders by i % 10, fifteen each, of 2048 + 37·i bytes: 2048
    // for the first and 7561 for the last.
    for (int i = 0; i < 150; ++i) {
      writeBytes(folder / ("BESLES-2468" + std::to_string(i % 10)) / ("save" + std::to_string(i) + ".dat"),
                 2048 + static_cast<size_t>(i) * 37, static_cast<unsigned>(i));
    }
  }
}

struct Figures {
  std::vector<double> ms;
  void add(double v) { ms.push_back(v); }
  // Sorts the samples in place and takes the upper middle one: with 4 samples it returns index 2,
  // the third smallest. With no samples it returns 0.
  double median() {
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0 : ms[ms.size() / 2];
  }
  double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: saves_bench <work folder> [rounds]\n");
    return 2;
  }
  const fs::path work = argv[1];
  // Without a rounds argument there are 20 rounds; zero, a negative number or text that atoi reads
  // as 0 is raised to 1.
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  const fs::path game = work / "game";
  const fs::path backups = work / "backups";
  makeCards(game);
  // A fixed time is handed to each backup call and raised by one after it, so no two backups get
  // the same time.
  std::time_t now = 1750000000;

  auto start = Clock::now();
  // The first backup has no earlier copy to compare with, so it copies the card folders whole; a
  // failure ends the run, since every later figure builds on it.
  const BackupOutcome first = backUpCards(game, backups, BackupReason::kGameStart, now++);
  const double firstMs = msSince(start);
  if (first.failed()) {
    std::fprintf(stderr, "backup failed: %s\n", first.error.c_str());
    return 1;
  }

  Figures unchanged, changed, loopStart, loopTake;
  for (int r = 0; r < rounds; ++r) {
    start = Clock::now();
    const BackupOutcome same = backUpCards(game, backups, BackupReason::kGameStart, now++);
    unchanged.add(msSince(start));
    // Nothing was written since the last backup, so each call should say kUnchanged; a mismatch is
    // printed, and the timing still counts.
    if (same.kind != BackupOutcome::Kind::kUnchanged) std::fprintf(stderr, "round %d: not unchanged\n", r);
  }
  for (int r = 0; r < std::min(rounds, 10); ++r) {
    // Rewrites one save at its old size, 2048 bytes, but with a new seed each round, so only its
    // bytes change and every backup here has something to copy.
    writeBytes(game / "mc0" / "BESLES-24680" / "save0.dat", 2048, static_cast<unsigned>(1000 + r));
    start = Clock::now();
    backUpCards(game, backups, BackupReason::kGameStart, now++);
    changed.add(msSince(start));
  }
  // The frame loop's side: starting the worker, and each poll until it is done.
  for (int r = 0; r < rounds; ++r) {
    SaveBackupRun run;
    SaveJobRequest request{SaveJob::kBeforeGame, game, backups, {}, false};
    std::optional<SaveJobResult> failed;
    start = Clock::now();
    startSaveJob(run, request, failed);
    loopStart.add(msSince(start));
    for (;;) {
      start = Clock::now();
      // Only the poll is timed; the 1 ms sleep imitates the gap between frames and stays out of
      // the figure.
      const bool done = takeSaveJob(run).has_value();
      loopTake.add(msSince(start));
      if (done) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  const std::vector<BackupEntry> entries = listBackups(backups);
  start = Clock::now();
  // An empty string means the restore worked; any text is printed after the figure instead of
  // ending the run.
  const std::string restoreError = restoreBackup(game, backups, entries.back(), false, now++);
  const double restoreMs = msSince(start);

  std::printf("cards: 2 x 8 MiB card files and 300 save files of 2 to 13 KiB\n");
  std::printf("first backup (copy, flushed):        %8.1f ms\n", firstMs);
  std::printf("start with nothing changed:          %8.2f ms median, %.2f ms worst (%d rounds; goal < 50 ms)\n",
              unchanged.median(), unchanged.worst(), rounds);
  std::printf("start after one save file changed:   %8.1f ms median (copy, flushed)\n", changed.median());
  std::printf("frame loop: start of the worker      %8.3f ms median, %.3f ms worst\n", loopStart.median(),
              loopStart.worst());
  std::printf("frame loop: one poll of the worker   %8.4f ms median, %.4f ms worst\n", loopTake.median(),
              loopTake.worst());
  std::printf("restore of the oldest backup:        %8.1f ms%s\n", restoreMs,
              restoreError.empty() ? "" : (" (failed: " + restoreError + ")").c_str());
  std::printf("backups kept: %zu\n", listBackups(backups).size());
  return 0;
}
