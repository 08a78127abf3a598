// The support file written on a worker: running qln_setup's check and
// compressing a 32 MiB log may take a few seconds, which the frame loop must
// not wait for. The record is SupportFileRun (state/game_end.h).
#pragma once

#include <optional>

#include "state/game_end.h"
#include "support_file/support_file.h"

namespace launcher {

// Gathers and writes the support file into `folder` on a worker. False when
// one is being written already, or no thread could be had (run.error says so).
bool startSupportFile(SupportFileRun& run, const SupportInputs& inputs, const fs::path& folder);

bool supportFileRunning(const SupportFileRun& run);

// Once per frame: when the worker is done, its outcome goes into run.saved or
// run.error and true is returned. Never waits.
bool takeSupportFile(SupportFileRun& run);

}  // namespace launcher
