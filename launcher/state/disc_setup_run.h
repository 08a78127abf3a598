// The launcher's record of a disc setup: qln_setup copying the player's disc
// into the launcher folder, touched only by the frame loop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "state/progress_run.h"

namespace launcher {

struct DiscSetupRun {
  // qln_setup's supervisor (build_update/build_supervisor.h, the same helper
  // mode the build uses) with setup_output.txt; its child is empty when no
  // setup runs. For a copy an earlier launcher started, the supervisor is not
  // our child: the handle only names its pid, and `followed` is set.
  // The bar says "Copying DATA/SOUND.BIN", or "Reading the disc" before the first file.
  ProgressRun run;
  bool followed = false;               // started by an earlier launcher
  uint64_t supervisorStart = 0;        // the supervisor's start time, to tell its record from another's
  // The supervisor's program: the launcher's own, set by the program. Empty:
  // qln_setup runs as our child without one, and is not followed by a later launcher.
  std::filesystem::path supervisor;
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
