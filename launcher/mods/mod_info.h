// One entry of the mod catalogue: a folder inside the mods folder and what its
// mod.ini says.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct ModInfo {
  std::filesystem::path path;
  std::string folderName;
  std::string name;
  std::string version;
  std::string author;
  std::string description;
  bool enabled = true;
  int32_t priority = 0;
  int32_t fileCount = 0;
  int32_t textureCount = 0;
  bool hasCode = false;
};
