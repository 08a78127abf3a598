// The player's online-services credentials file eos.ini: where the launcher
// finds it and how one key is read, with its environment override. The file
// holds a client secret: nothing read from it is ever logged or shown.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace launcher {

// eos.ini is a few lines; a larger file is neither read nor installed.
inline constexpr size_t kEosIniMaxBytes = 64 * 1024;

// eos.ini in the launcher folder, else in the game folder of the game
// executable (which may be empty); an empty path when neither exists.
std::filesystem::path findEosIni(const std::filesystem::path& gameExecutable);
std::filesystem::path findEosIniIn(const std::filesystem::path& launcherFolder,
                                   const std::filesystem::path& gameExecutable);

// The environment variable when set and not empty (verbatim), else the value
// of the first line of the file whose key matches (case-sensitive), else empty
// (also when the file is not a regular file, is too large or cannot be read).
std::string readEosSetting(const std::filesystem::path& eosIni, const char* envName, const std::string& key);

// Installs `from` as the launcher folder's eos.ini, readable by its owner only
// (it holds the client secret). False, with the old eos.ini untouched, when
// `from` is not a regular file of at most kEosIniMaxBytes that reads whole.
bool installEosIni(const std::filesystem::path& from);

}  // namespace launcher
