// The support file: one archive (quillon-support-<date>-<time>.tar.gz in the
// launcher folder) holding what a helper needs to understand a crash: the
// logs, the settings, the check of the game files, the mod list and the facts
// of this machine (system.txt). Nothing secret goes in: eos.ini never, and the
// join code, the co-op name and the home folder are masked in every file.
// Everything is gathered into memory first, masked, then written with
// libarchive under a temporary name and renamed into place.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "state/mod_info.h"

namespace launcher {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Masking
// ---------------------------------------------------------------------------
struct SecretMask {
  std::string home;                  // the home folder: becomes "~"
  std::vector<std::string> secrets;  // the join code, eos.ini's secrets: "[hidden]" wherever they stand
  std::vector<std::string> names;    // the co-op name: "[co-op name]" where it stands as a word
};

std::string maskSecrets(const std::string& text, const SecretMask& mask);

// ---------------------------------------------------------------------------
// The facts of this machine
// ---------------------------------------------------------------------------
// What only the window knows, read once at start-up and by the caller.
struct WindowFacts {
  std::string glRenderer;
  std::string glVersion;
  std::string glVendor;
  int screenWidth = 0;
  int screenHeight = 0;
  float scale = 1.0f;
  bool gameMode = false;
  bool steamDeck = false;
};

// The texts system.txt is made from, read from /etc/os-release, /proc and uname.
struct SystemSources {
  std::string osRelease;
  std::string cpuinfo;
  std::string meminfo;
  std::string kernel;  // "Linux 6.1.0-18-amd64 #1 SMP ... x86_64"
  bool flatpak = false;
};
SystemSources readSystemSources();

// The instruction sets the game's build may use, and whether this CPU has them.
struct CpuFacts {
  std::string model;
  int threads = 0;
  std::vector<std::pair<std::string, bool>> features;  // "AVX2", true
};
CpuFacts parseCpuInfo(const std::string& cpuinfo);

std::string systemText(const SystemSources& sources, const WindowFacts& window);

// ---------------------------------------------------------------------------
// Gathering and writing
// ---------------------------------------------------------------------------
// What goes in, as the player sees it before saving.
struct SupportItem {
  const char* name;
  const char* what;
};
const std::vector<SupportItem>& supportFileItems();

struct SupportInputs {
  fs::path launcherFolder;
  fs::path gameExecutable;          // may be empty
  fs::path setupTool;               // qln_setup
  std::vector<ModInfo> mods;
  WindowFacts window;
  SecretMask mask;
  double checkSeconds = 20;         // qln_setup --check is stopped after this long
};

struct SupportEntry {
  std::string name;
  std::string bytes;
};

// Reads and masks every item; a file that is missing or unreadable is named in
// contents.txt instead. Runs qln_setup --check as a child with a time bound.
std::vector<SupportEntry> gatherSupportFiles(const SupportInputs& inputs);

// "quillon-support-20250131-140509.tar.gz" for `now` in local time.
std::string supportFileName(std::time_t now);

struct SupportSaved {
  fs::path file;      // where it lies, when saved
  std::string error;  // why not, when not; nothing is left behind then
  bool ok() const { return error.empty(); }
};

// Writes the entries into `folder` as a gzip-compressed tar archive, inside a
// folder of the archive's own name, through a temporary file renamed into place.
SupportSaved writeSupportArchive(const fs::path& folder, const std::vector<SupportEntry>& entries, std::time_t now);

// The mask for this player: their home folder, their join code and co-op name
// (from the settings), the secrets of the eos.ini in use.
SecretMask secretMaskFor(const std::string& home, const std::string& joinCode, const std::string& coopName,
                         const fs::path& eosIni);

}  // namespace launcher
