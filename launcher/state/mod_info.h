// One entry of the mod catalogue (a folder inside the mods folder and what its
// mod.ini says), and the record of the scan that lists them on a worker thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace launcher {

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
  std::string editError;  // why the last change on the Mods page could not be saved; empty otherwise
};

// The scan's thread and the future that brings its result live in ModScanWork
// (mods/mod_scan.cpp), so that the records which hold a ModScanner need no
// thread headers. Synchronisation: the worker owns nothing but its own result,
// which reaches the frame loop through the future. Only the frame loop touches
// the record.
struct ModScanWork;

struct ModScanner {
  std::shared_ptr<ModScanWork> work;  // set while a scan runs or waits to be taken; joins its thread when let go
  std::filesystem::path folder;       // what the running scan lists
  bool again = false;                 // its result is out of date: scan once more
  std::string error;                  // why the last scan could not start; empty otherwise
};

}  // namespace launcher
