// The player's settings: one record with a field per launcher.ini key, the
// option tables of the enumerated settings, the key = value reader shared with
// mod.ini, and the reading and writing of launcher.ini in the launcher folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Parallel lists: the value written to launcher.ini and passed to the game, and
// the label shown in the combo box. Index 0 is the default of every table.
struct OptionTable {
  std::vector<const char*> values;
  std::vector<const char*> labels;
  int size() const { return static_cast<int>(values.size()); }
};

extern const OptionTable kRendererOptions;   // auto, gpu, cpu
extern const OptionTable kAspectOptions;     // 4:3, 16:9, stretch, native
extern const OptionTable kFilterOptions;     // sharp, linear, nearest
extern const OptionTable kInterlaceOptions;  // sharp, tv
extern const OptionTable kGlyphsOptions;     // auto, keyboard, xbox, playstation
extern const OptionTable kNetModeOptions;    // off, host, join

// Indices into the tables above that other parts of the launcher test for.
enum RendererIndex : int32_t { kRendererAuto = 0, kRendererGpu = 1, kRendererCpu = 2 };
enum InterlaceIndex : int32_t { kInterlaceSharp = 0, kInterlaceTv = 1 };
enum GlyphsIndex : int32_t { kGlyphsAuto = 0 };
enum NetModeIndex : int32_t { kNetOff = 0, kNetHost = 1, kNetJoin = 2 };

// Fields in the order they are written to launcher.ini; `window` is held in the
// three window_* fields.
struct LauncherSettings {
  std::string elf;
  int32_t renderer = kRendererAuto;
  int32_t scale = 3;
  bool fullscreen = false;
  bool window_auto = true;
  int32_t window_width = 1280;
  int32_t window_height = 960;
  int32_t aspect = 0;
  int32_t filter = 0;
  bool vsync = true;
  bool framegen = true;
  int32_t interlace = kInterlaceSharp;
  bool hd_textures = true;
  bool branding = true;
  int32_t glyphs = kGlyphsAuto;
  bool audio = true;
  int32_t volume = 50;
  bool rumble = true;
  bool steam_input = false;
  bool mods = true;
  bool fps60 = false;
  bool show_console = false;
  int32_t net_mode = kNetOff;
  std::string net_name;
  std::string net_code;
  int32_t net_delay = 3;
  bool deck_scale = false;

  bool operator==(const LauncherSettings&) const = default;
};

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
