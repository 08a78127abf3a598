// The launcher's record of a disc setup: qln_setup copying the player's disc
// into the launcher folder, touched only by the frame loop.
#pragma once

#include <filesystem>
#include <string>

#include "base/progress_reader.h"

namespace launcher {

struct ChildProcess;

struct DiscSetupRun {
  ChildProcess* process = nullptr;     // qln_setup; null when no setup runs
  std::filesystem::path folder;        // holds qln_setup, extracted and setup_output.txt; empty: the launcher folder
  std::filesystem::path disc;          // the image, folder or drive the player chose
  bool cancelRequested = false;        // Cancel was pressed: the copy is stopped and removed
  bool cancelFocusRequest = false;     // a gamepad's focus goes to Cancel once the bar shows
  std::string stepText;                // "Copying DATA/SOUND.BIN", or "Reading the disc" before the first file
  float progress = 0.0f;               // last percentage read, 0..1
  double lastReadTime = 0.0;           // frame-loop clock at the last read of the output file
  BuildOutputReader reader;            // reads only what qln_setup appended since the last read

  // What the last setup that failed said, in full, and the status it left
  // (the Advanced page shows the first while the second is still the status).
  std::string failure;
  std::string failureStatus;
};

}  // namespace launcher
