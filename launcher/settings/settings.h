// The player's settings on disk: the key = value reader shared with mod.ini,
// the value rules, and the reading and writing of launcher.ini in the launcher
// folder. The record itself and its option tables are in state/.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

#include "state/launcher_settings.h"

namespace launcher {

using IniMap = std::map<std::string, std::string>;

// launcher.ini is a few lines of text; a larger file is not read at all.
inline constexpr size_t kIniFileMaxBytes = 1024 * 1024;

// Reads key = value lines; never fails: a file that is missing, not a regular
// file, larger than maxBytes or unreadable gives an empty map.
IniMap readIniFile(const std::filesystem::path& path, size_t maxBytes = kIniFileMaxBytes);

// False for "0", "false", "no" and "off" (trimmed, any case); true otherwise.
bool parseIniBool(const std::string& value);

// The defaults overlaid with the values of an already read file.
LauncherSettings settingsFromIni(const IniMap& ini);

// The whole launcher.ini text for a record.
std::string formatSettingsFile(const LauncherSettings& settings);

// launcher.ini in the launcher folder; missing or unreadable gives the defaults.
LauncherSettings loadSettings();
LauncherSettings loadSettingsFrom(const std::filesystem::path& file);

// Rewrites launcher.ini from the record; failures are silent.
void saveSettings(const LauncherSettings& settings);
bool saveSettingsTo(const std::filesystem::path& file, const LauncherSettings& settings);

// Every field back to its default except elf.
void restoreDefaultSettings(LauncherSettings& settings);

}  // namespace launcher
