// One entry of the mod catalogue (a folder inside the mods folder and what its
// mod.ini says), and the record of the scan that lists them on a worker thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace launcher {

// Paths held by the same set of mods: their places in the scan's sorted list,
// how many paths, and the first few of them (sorted).
struct SharedGroup {
  std::vector<uint32_t> mods;
  int32_t files = 0;
  std::vector<std::string> examples;
};

struct ModSharing {
  std::vector<SharedGroup> groups;
};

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
  // The scan's own use: this mod's paths ("files/..." or "textures/...",
  // lower case) while it finds which are shared; empty afterwards.
  std::vector<std::string> sharedFiles;
  // Which mods of the list share which paths, on or off; the same record for
  // every mod of one scan, null when the scan did not look.
  std::shared_ptr<const ModSharing> sharing;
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

// How the last install from an archive ended, for the Mods page.
struct ModInstallOutcome {
  bool ok = false;
  std::string message;                 // one line: what was installed, or why not
  std::vector<std::string> notes;      // entries left out of the archive, one line per reason
  std::string selectFolder;            // the folder to select once the list is scanned again
};

// The install's worker, its progress and the player's answer live in
// ModInstallWork (mods/mod_install.cpp), behind a mutex of its own. Only the
// frame loop touches this record.
struct ModInstallWork;

struct ModInstaller {
  std::shared_ptr<ModInstallWork> work;  // set while an install runs; joins its thread when let go
  ModInstallOutcome outcome;             // the last one; cleared when the next starts
  std::vector<std::filesystem::path> queue;  // archives dropped meanwhile, installed in turn
  std::vector<std::string> earlier;          // the messages of the installs before the last, same batch
};

}  // namespace launcher
