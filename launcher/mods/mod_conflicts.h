// Which enabled mods replace the same file: two mods that both hold
// files/DATA/MAP.BIN (letter case aside, as the game finds disc files) fight
// over it, and the one the game loads later wins: the higher priority, and
// between equal priorities the later in the list's order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "state/mod_info.h"

namespace launcher {

// After a scan (on its worker): from the paths each mod's sharedFiles holds,
// the groups of paths that several mods share, given to every mod as
// `sharing`; sharedFiles is emptied.
void findSharedFiles(std::vector<ModInfo>& mods);

// One other mod this one fights with.
struct ModConflict {
  size_t other = 0;                  // index in the list
  bool wins = false;                 // this mod's files are the ones loaded
  int32_t files = 0;                 // how many paths they share
  std::vector<std::string> examples; // the first few of them, sorted
};

inline constexpr size_t kConflictExamples = 5;

// For each mod of the list (same order), its conflicts with other enabled
// mods; empty for a mod that is off. Winners first, then by the other's place.
// Its cost grows with the groups of shared paths, not with the paths, so the
// frame loop may call it after each switch.
std::vector<std::vector<ModConflict>> findModConflicts(const std::vector<ModInfo>& mods);

// Whether `a` loads after `b` (so wins a shared file): by priority, then by
// place in the list.
bool loadsAfter(const ModInfo& a, size_t aIndex, const ModInfo& b, size_t bIndex);

// The Mods page's line for a mod's conflicts ("Wins over HD Pack (12 files);
// loses 3 files to Fix") and its tooltip (each conflict with its first paths);
// both empty without conflicts.
std::string conflictLine(const std::vector<ModInfo>& mods, const std::vector<ModConflict>& conflicts);
std::string conflictTooltip(const std::vector<ModInfo>& mods, const std::vector<ModConflict>& conflicts);

}  // namespace launcher
