// The player's online-services credentials file eos.ini: where the launcher
// finds it and how one key is read, with its environment override. The file
// holds a client secret: nothing read from it is ever logged or shown.
#pragma once

#include <filesystem>
#include <string>

// eos.ini in the launcher folder, else in the game folder of the game
// executable (which may be empty); an empty path when neither exists.
std::filesystem::path findEosIni(const std::filesystem::path& gameExecutable);
std::filesystem::path findEosIniIn(const std::filesystem::path& launcherFolder,
                                   const std::filesystem::path& gameExecutable);

// The environment variable when set and not empty (verbatim), else the value
// of the first line of the file whose key matches (case-sensitive), else empty.
std::string readEosSetting(const std::filesystem::path& eosIni, const char* envName, const std::string& key);
