// Installing mods from an archive in one step: the archive is unpacked into a
// hidden folder inside the mods folder (a name starting with "." that the
// catalogue skips), the mod's root is found in it, and the root is renamed
// into place, so a cancelled, failed or killed install leaves no half mod.
// The unpack runs on a worker; the frame loop polls it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "mods/mod_archive.h"
#include "state/mod_info.h"

namespace launcher {

// ---------------------------------------------------------------------------
// Where the mods are inside an unpacked archive

struct ModRoot {
  std::string inArchive;   // the root's path inside the archive; empty for the archive's top
  std::string folderName;  // the folder it gets in the mods folder
};

// The roots, from what was unpacked: every folder holding a mod.ini (not one
// inside another such folder), else the archive's top when it holds files/ or
// textures/, else its one folder at the top. `stem` names a mod at the top.
// False with `error` saying what a mod archive looks like when none fits.
bool findModRoots(const std::vector<std::string>& files, const std::vector<std::string>& folders,
                  const std::string& stem, std::vector<ModRoot>& roots, std::string& error);

// What the player chooses when a mod of the same folder name is installed.
enum class ExistingModChoice { Replace, KeepBoth, Cancel };

// "Name (2)", "Name (3)"...: the first folder name not in use in the folder.
std::string freeModFolderName(const std::filesystem::path& modsFolder, const std::string& name);

// Moves each root out of `staging` into the mods folder. Replace: the old
// folder's on/off and priority (the keys its mod.ini holds) go into the new
// mod.ini, and the old folder is renamed aside until the new one is in place,
// then removed. KeepBoth: a free name. `placed` gets the folder names used.
bool placeModRoots(const std::filesystem::path& modsFolder, const std::filesystem::path& staging,
                   const std::vector<ModRoot>& roots, ExistingModChoice choice, std::vector<std::string>& placed,
                   std::string& error);

// Remove on the Mods page: the mod's folder goes to the desktop's trash
// (never deleted). `message` says where it went, or why it stayed.
bool removeModToTrash(const ModInfo& mod, const std::filesystem::path& dataHome, std::string& message);

// Removes what killed installs left behind (hidden ".installing-" folders).
void removeStaleInstalls(const std::filesystem::path& modsFolder);

// ---------------------------------------------------------------------------
// The install on a worker

// Starts installing the archive; an install already running is left alone
// (false). The mods folder is made when missing.
bool startModInstall(ModInstaller& installer, const std::filesystem::path& archive,
                     const std::filesystem::path& modsFolder, const ArchiveLimits& limits = {});

enum class ModInstallPhase { Idle, Unpacking, AskExisting, Placing };

struct ModInstallView {
  ModInstallPhase phase = ModInstallPhase::Idle;
  std::string archiveName;
  std::string current;                 // the entry being unpacked
  float fraction = 0.0f;               // of the archive read, 0..1
  std::vector<std::string> existing;   // AskExisting: the folder names already installed
  bool slow = false;                   // running for more than a moment: show the progress
};
ModInstallView modInstallView(const ModInstaller& installer);

void cancelModInstall(ModInstaller& installer);
void answerExistingMods(ModInstaller& installer, ExistingModChoice choice);

// Once per frame: true once when the install has ended; `installer.outcome`
// then says how, and the caller scans the mods folder again.
bool pollModInstall(ModInstaller& installer);

}  // namespace launcher
