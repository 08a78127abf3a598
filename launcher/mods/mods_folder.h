// The mods folder itself: created on request, with our README.txt for mod
// authors, which the launcher carries inside it.
#pragma once

#include <filesystem>
#include <string_view>

namespace launcher {

// The text of README.txt for the mods folder.
std::string_view modsReadmeText();

// Creates the folder with its parents and writes README.txt into it when there
// is none. Failures are silent: the desktop then opens what exists.
void prepareModsFolder(const std::filesystem::path& modsFolder);

}  // namespace launcher
