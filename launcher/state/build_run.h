// The launcher's record of the running build, touched only by the frame loop.
#pragma once

#include <filesystem>
#include <string>

#include "base/progress_reader.h"

struct ChildProcess;

struct BuildRun {
  ChildProcess* process = nullptr;      // null when no build runs
  std::string stepText;                 // last step read; "Starting" right after the start
  float progress = 0.0f;                // last percentage read, 0..1
  double lastReadTime = 0.0;            // frame-loop clock at the last read of the output file
  std::filesystem::path outputFile;     // launcher folder / build_output.txt
  BuildOutputReader reader;             // reads only what the script appended since the last read
};
