// What the launcher keeps for the moments after a game run went wrong: the
// crash shown as a dialog (what happened, the log's last lines), the support
// file being written on a worker (support_file/support_file_run.h), and the
// facts of the launcher's own window that the support file reports.
// Synchronisation: only the frame loop touches these records; the support
// file's worker owns its result until the frame loop takes it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace launcher {

// The GL context the launcher's window got, read once at start-up.
struct GlFacts {
  std::string renderer;
  std::string version;
  std::string vendor;
};

// The last game run ended with a signal or a non-zero exit code.
struct GameCrash {
  bool dialogRequest = false;         // open the crash dialog on the next frame
  int32_t exitCode = 0;               // 0..255, or 0x80000000 | signal
  std::string headline;               // "The game crashed (segmentation fault)."
  std::vector<std::string> logTail;   // the last lines of run_log.txt, made safe to show as text
  std::filesystem::path log;
};

struct SupportFileWork;

struct SupportFileRun {
  std::shared_ptr<SupportFileWork> work;  // set while the file is written
  bool dialogRequest = false;             // open the support-file dialog on the next frame
  std::filesystem::path saved;            // the last file written
  std::string error;                      // why the last one could not be written
};

}  // namespace launcher
