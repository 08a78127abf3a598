// Recognising and finding the PS2 game executable (SLES_246.80 and names of the
// same shape) next to the launcher or in a folder "extracted" up to six folders above.
#pragma once

#include <filesystem>
#include <string>

#include "base/translate.h"  // Required for: N_

namespace launcher {

// The whole name matches ^S[CL][A-Z]{2}_\d{3}\.\d{2}$, any letter case.
bool isGameExecutableName(const std::string& fileName);

// Searches the launcher folder and its ancestors; empty when nothing is found.
std::filesystem::path findGameExecutable();
// The same search starting at the given folder.
std::filesystem::path findGameExecutableFrom(const std::filesystem::path& start);

// The status when no game executable is known (English; shown and compared as
// tr(kGameFilesNotFound)).
inline constexpr const char* kGameFilesNotFound =
    N_("Game files not found: choose SLES_246.80 under Advanced.");

}  // namespace launcher
