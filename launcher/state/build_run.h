// The launcher's record of the running build, touched only by the frame loop.
#pragma once

#include <cstdint>
#include <filesystem>

#include "state/progress_run.h"

namespace launcher {

struct BuildRun {
  // The build's supervisor (build_update/build_supervisor.h) with
  // build_output.txt; its child is empty when no build runs. For a build that
  // an earlier launcher started the supervisor is not our child: the handle
  // only names its pid, and `followed` is set.
  ProgressRun run;
  bool followed = false;             // started by an earlier launcher
  uint64_t supervisorStart = 0;      // the supervisor's start time, to tell its record from another's
  std::filesystem::path supervisor;  // the supervisor's program; empty: the launcher's own
};

}  // namespace launcher
