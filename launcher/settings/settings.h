// The player's settings on disk: the key = value reader shared with mod.ini,
// the value rules, and the reading and writing of launcher.ini in the launcher
// folder. The record itself and its option tables are in state/.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "state/launcher_settings.h"

using IniMap = std::map<std::string, std::string>;

// Reads key = value lines; never fails (an unreadable file gives an empty map).
IniMap readIniFile(const std::filesystem::path& path);

// False for "0", "false", "no" and "off" (trimmed, any case); true otherwise.
bool parseIniBool(const std::string& value);

// The defaults overlaid with the values of an already read file.
LauncherSettings settingsFromIni(const IniMap& ini);

// The whole launcher.ini text for a record.
std::string formatSettingsFile(const LauncherSettings& settings);

// launcher.ini in the launcher folder; missing or unreadable gives the defaults.
LauncherSettings loadSettings();
LauncherSettings loadSettingsFrom(const std::filesystem::path& file);

// Replaces the file's whole text as safely as the folder allows (a temporary
// file renamed over it); false, with the file untouched, when it may not be
// written. Shared by launcher.ini and mod.ini.
bool replaceFileText(const std::filesystem::path& file, const std::string& text);

// Copies a file that only its owner may read (eos.ini holds the client secret):
// a private temporary file beside the target, renamed over it.
bool copyPrivateFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Rewrites launcher.ini from the record; failures are silent.
void saveSettings(const LauncherSettings& settings);
bool saveSettingsTo(const std::filesystem::path& file, const LauncherSettings& settings);

// Every field back to its default except elf.
void restoreDefaultSettings(LauncherSettings& settings);
