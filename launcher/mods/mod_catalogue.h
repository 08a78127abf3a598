// The mod catalogue: every folder inside the mods folder beside the launcher,
// with what its mod.ini says and how many files it replaces. The game reads
// the mods itself; we only list them and switch them on and off.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "state/mod_info.h"

namespace launcher {

// Counting stops here, so a huge files/ tree cannot stall the frame loop.
inline constexpr int32_t kModFileCountCap = 100000;

// The mods of modsFolder(), sorted by name.
std::vector<ModInfo> scanMods();
// The same for any folder (the tests, the benchmark). With conflicts, each
// mod's `sharing` tells which mods share which files (mod_conflicts.h).
std::vector<ModInfo> scanModsIn(const std::filesystem::path& modsFolder, bool withConflicts = true);

// Regular files (links followed for the test) anywhere below the folder, at
// most kModFileCountCap; 0 when it is not a directory. Directory links below it
// are not followed, and a folder that cannot be read ends the count.
int32_t countRegularFiles(const std::filesystem::path& folder);
// The same, adding each file's path below the folder, after `prefix` and in
// ASCII lower case (the game finds disc files whatever their letter case), to
// `names` when given.
int32_t walkRegularFiles(const std::filesystem::path& folder, const std::string& prefix,
                         std::vector<std::string>* names);

// Sort order: names compared in ASCII lower case, byte by byte.
bool modNameLess(const ModInfo& a, const ModInfo& b);

// "Code mod (F2 in game), 1 file, 2 textures  -  mods/<folder>": the second line
// the Mods page shows under a mod.
std::string modSummaryLine(const ModInfo& mod);

}  // namespace launcher
