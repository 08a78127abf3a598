// The support file's worker: one thread per file, joined when its outcome is
// taken or when the record lets go of it.
#include "support_file/support_file_run.h"

#include <atomic>
#include <ctime>
#include <system_error>
#include <thread>

#include "common/frame_wake.h"
#include "base/translate.h"

namespace launcher {

// `done` is set (release) after `saved` is written; the frame loop reads
// `saved` only after seeing `done` (acquire).
struct SupportFileWork {
  std::thread thread;
  std::atomic<bool> done{false};
  SupportSaved saved;
  ~SupportFileWork() {
    if (thread.joinable()) thread.join();
  }
};

bool startSupportFile(SupportFileRun& run, const SupportInputs& inputs, const fs::path& folder) {
  if (run.work) return false;
  auto work = std::make_shared<SupportFileWork>();
  SupportFileWork* raw = work.get();
  try {
    raw->thread = std::thread([raw, inputs, folder] {
      raw->saved = writeSupportArchive(folder, gatherSupportFiles(inputs), std::time(nullptr));
      raw->done.store(true, std::memory_order_release);
      wakeFrameLoop();
    });
  } catch (const std::system_error& e) {
    run.error = trf("no thread to write it: %s", e.what());

    return false;
  }
  run.work = std::move(work);
  run.error.clear();
  run.saved.clear();
  return true;
}

bool supportFileRunning(const SupportFileRun& run) { return run.work != nullptr; }

bool takeSupportFile(SupportFileRun& run) {
  if (!run.work || !run.work->done.load(std::memory_order_acquire)) return false;
  run.work->thread.join();
  run.saved = run.work->saved.file;
  run.error = run.work->saved.error;
  run.work.reset();
  return true;
}

}  // namespace launcher
