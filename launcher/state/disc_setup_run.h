// The launcher's record of a disc setup: qln_setup copying the player's disc
// into the launcher folder, touched only by the frame loop.
#pragma once

#include <filesystem>
#include <string>

#include "state/progress_run.h"

namespace launcher {

struct DiscSetupRun {
  // qln_setup with setup_output.txt; its child is empty when no setup runs.
  // The bar says "Copying DATA/SOUND.BIN", or "Reading the disc" before the first file.
  ProgressRun run;
  std::filesystem::path folder;        // holds qln_setup, extracted and setup_output.txt; empty: the launcher folder
  std::filesystem::path disc;          // the image, folder or drive the player chose
  bool cancelRequested = false;        // Cancel was pressed: the copy is stopped and removed
  bool cancelFocusRequest = false;     // a gamepad's focus goes to Cancel once the bar shows

  // What the last setup that failed said, in full, and the status it left
  // (the Advanced page shows the first while the second is still the status).
  std::string failure;
  std::string failureStatus;
};

}  // namespace launcher
