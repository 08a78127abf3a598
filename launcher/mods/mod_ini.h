// Reading and updating a mod's mod.ini. The launcher writes only the keys the
// Mods page edits (enabled, priority); every other line stays as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "state/mod_info.h"

namespace launcher {

// A mod.ini is a few lines of text; a larger file is left alone, neither read
// (it counts as empty) nor rewritten, so a stray huge file cannot exhaust memory.
inline constexpr uintmax_t kModIniMaxBytes = 1024 * 1024;

// The keys of a mod.ini, read like launcher.ini; empty when the file is missing,
// unreadable, not a regular file or larger than kModIniMaxBytes.
IniMap readModIni(const std::filesystem::path& file);

// Sets `key` (lower case) to `value`: each line whose key matches without
// regard to case becomes "key = value", or the line is appended. Carriage
// returns at line ends are dropped. A file that exists but cannot be read, or
// is too large, is not touched. Returns whether the file was written.
bool setIniValue(const std::filesystem::path& file, const std::string& key, const std::string& value);

// "enabled" and "priority" for one mod folder, written as they are.
bool writeModEnabled(const std::filesystem::path& modFolder, bool enabled);
bool writeModPriority(const std::filesystem::path& modFolder, int32_t priority);

// The Mods page's on/off box and priority field: the value goes into the
// mod's mod.ini. When the file cannot be written (not a regular file, a
// named pipe, read-only, too large, a full disk) the mod shows what the file
// says again and editError says why and what to do; a change that is saved
// clears it.
void changeModEnabled(ModInfo& mod, bool enabled);
void changeModPriority(ModInfo& mod, int32_t priority);

// Enable all / Disable all: each mod not yet so is changed as by its box.
// Returns how many mod.ini files were written.
int32_t changeAllModsEnabled(std::vector<ModInfo>& mods, bool enabled);

}  // namespace launcher
