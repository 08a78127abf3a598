// Writing qln_setup's messages, and the pacer that flushes its buffered output.
#include "setup/report.h"

#include <system_error>

#include "base/progress_line.h"

namespace setup {

// ---------------------------------------------------------------------------
// The pacer
// ---------------------------------------------------------------------------

OutputPacer::OutputPacer(std::FILE* out) : out_(out) {
  try {
    thread_ = std::thread([this] { run(); });
    running_ = true;
  } catch (const std::system_error&) {
    // No thread: every line is flushed by its writer instead.
  }
}

OutputPacer::~OutputPacer() {
  if (running_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  std::fflush(out_);
}

bool OutputPacer::noteWritten() {
  if (!running_) return false;
  // Only the first line after a flush wakes the thread; the others just set the flag.
  if (!pending_.exchange(true)) {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_.notify_one();
  }
  return true;
}

void OutputPacer::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || pending_.load(); });
    if (stop_) return;  // the destructor flushes the rest
    // Lines that come meanwhile share this flush.
    wake_.wait_for(lock, kInterval, [this] { return stop_; });
    if (stop_) return;
    // Cleared before the flush: a line written during it sets the flag again and
    // gets a flush of its own.
    pending_ = false;
    lock.unlock();
    std::fflush(out_);
    lock.lock();
  }
}

// ---------------------------------------------------------------------------
// Messages and lines
// ---------------------------------------------------------------------------

void reportError(const SetupStreams& streams, const std::string& message) {
  std::fflush(streams.out);
  std::fwrite(message.data(), 1, message.size(), streams.err);
  std::fflush(streams.err);
}

void reportDetail(const SetupStreams& streams, std::string detail) {
  if (detail.empty()) return;
  for (char& c : detail) {
    if (static_cast<unsigned char>(c) < 32) c = '?';
  }
  reportError(streams, detail + "\n");
}

void reportLine(const SetupStreams& streams, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), streams.out);
  if (streams.pacer != nullptr) streams.pacer->noteWritten();
}

namespace {

void writePaced(const SetupStreams& streams, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), streams.out);
  if (streams.pacer == nullptr || !streams.pacer->noteWritten()) std::fflush(streams.out);
}

}  // namespace

void reportStep(const SetupStreams& streams, const std::string& text) {
  if (streams.stepLines) writePaced(streams, progress::formatStepLine(text));
}

void reportProgress(const SetupStreams& streams, int percent) {
  writePaced(streams, progress::formatProgressLine(percent));
}

}  // namespace setup
