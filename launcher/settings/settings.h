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

// How reading launcher.ini went. A file we could not read whole is kept as
// it is: nothing is saved over it until the player chooses to.
struct SettingsRead {
  LauncherSettings settings;  // the file's values over the defaults
  bool unreadable = false;    // it exists, but is no regular file, may not be read, or a read failed
  std::string reason;         // why, in a few plain words, when unreadable
};

// launcher.ini is read line by line, whatever its size (a player's long
// comments): only a key line longer than this makes it unreadable.
inline constexpr size_t kIniLineMaxBytes = 1024 * 1024;

SettingsRead readSettingsFile(const std::filesystem::path& file);

// launcher.ini in the launcher folder; missing or unreadable gives the defaults.
LauncherSettings loadSettings();
LauncherSettings loadSettingsFrom(const std::filesystem::path& file);

// Rewrites launcher.ini from the record, readable by its owner only (it holds
// the join code and the player's name): 0 when saved, else the errno.
int saveSettingsReporting(const std::filesystem::path& file, const LauncherSettings& settings);
void saveSettings(const LauncherSettings& settings);
bool saveSettingsTo(const std::filesystem::path& file, const LauncherSettings& settings);

// Why launcher.ini could not be saved, and what to do, for the player.
std::string settingsSaveFailureText(int error);

// Removes launcher.ini.<pid>-<n>.tmp files beside `file` (or beside the file
// its link points to) that a save left when its launcher was killed: only
// those whose pid is gone or is no launcher. Returns how many were removed.
int removeStraySettingsTemps(const std::filesystem::path& file);

// Every field back to its default except elf.
void restoreDefaultSettings(LauncherSettings& settings);

}  // namespace launcher
