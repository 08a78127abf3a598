// Where qln_setup's text goes: normal output (the disc confirmation, step and
// progress lines) and error messages. Tests pass their own streams; the program
// passes stdout and stderr, with an OutputPacer so that a copy of thousands of small
// files does not pay a write to the pipe or the log for every line.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace setup {

// Keeps buffered normal output live: a line left in the stream's buffer reaches the
// reader (the launcher's progress bar, a log) within kInterval, however long the copy
// then goes without writing another. The stream itself is flushed from our thread;
// stdio locks each stream, so that is safe beside the writer.
class OutputPacer {
 public:
  static constexpr std::chrono::milliseconds kInterval{100};

  explicit OutputPacer(std::FILE* out);
  ~OutputPacer();  // flushes what is left and stops the thread
  OutputPacer(const OutputPacer&) = delete;
  OutputPacer& operator=(const OutputPacer&) = delete;

  // Called after a line was written to the stream. False when there is no thread to
  // flush it later (it could not be started): the caller then flushes at once.
  bool noteWritten();

 private:
  void run();

  std::FILE* out_;
  std::atomic<bool> pending_{false};  // written since the last flush
  std::mutex mutex_;                  // guards stop_ and the waits on wake_
  std::condition_variable wake_;
  bool stop_ = false;
  bool running_ = false;
  std::thread thread_;
};

struct SetupStreams {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  // When set, step and progress lines stay in out's buffer and the pacer flushes them;
  // when null each one is flushed as it is written.
  OutputPacer* pacer = nullptr;
  // The benchmark of the copy turns the step lines off to measure what they cost.
  bool stepLines = true;
};

// Flushes the normal output first, so lines already written there reach a shared log
// before the error, then writes the message as is (it carries its own line feed).
void reportError(const SetupStreams& streams, const std::string& message);

// The line that follows a message and says what exactly is wrong. Its text may come
// from the disc (a serial, a file name), so control bytes become '?' on the way to
// the terminal. Nothing is written for an empty detail.
void reportDetail(const SetupStreams& streams, std::string detail);

// Writes a line of normal output as is; the pacer, when there is one, flushes it.
void reportLine(const SetupStreams& streams, const std::string& line);

// "STEP <text>" and "PROGRESS <percent>" lines, paced or flushed as the streams say.
void reportStep(const SetupStreams& streams, const std::string& text);
void reportProgress(const SetupStreams& streams, int percent);

}  // namespace setup
