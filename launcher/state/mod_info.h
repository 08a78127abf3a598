// One entry of the mod catalogue (a folder inside the mods folder and what its
// mod.ini says), and the record of the scan that lists them on a worker thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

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
};

// Synchronisation: the worker owns nothing but its own result, which reaches
// the frame loop through the future. Only the frame loop touches the record.
struct ModScanner {
  ModScanner() = default;
  ~ModScanner() {
    if (worker.joinable()) worker.join();
  }
  ModScanner(const ModScanner&) = delete;
  ModScanner& operator=(const ModScanner&) = delete;

  std::future<std::vector<ModInfo>> running;  // valid while a scan runs or waits to be taken
  std::thread worker;                         // the scan's thread; joined when its result is taken
  std::filesystem::path folder;               // what the running scan lists
  bool again = false;                         // its result is out of date: scan once more
  std::string error;                          // why the last scan could not start; empty otherwise
};

}  // namespace launcher
