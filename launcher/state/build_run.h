// The launcher's record of the running build, touched only by the frame loop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/progress_reader.h"

namespace launcher {

struct ChildProcess;

struct BuildRun {
  // The build's supervisor (build_update/build_supervisor.h); null when no
  // build runs. For a build that an earlier launcher started it is not our
  // child: only its pid is used, and `followed` is set.
  ChildProcess* process = nullptr;
  bool followed = false;                // started by an earlier launcher
  uint64_t supervisorStart = 0;         // the supervisor's start time, to tell its record from another's
  std::string stepText;                 // last step read; "Starting" right after the start
  float progress = 0.0f;                // last percentage read, 0..1
  double lastReadTime = 0.0;            // frame-loop clock at the last read of the output file
  std::filesystem::path outputFile;     // launcher folder / build_output.txt
  BuildOutputReader reader;             // reads only what the script appended since the last read
  std::filesystem::path supervisor;     // the supervisor's program; empty: the launcher's own
};

}  // namespace launcher
