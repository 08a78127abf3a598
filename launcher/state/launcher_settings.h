// The player's settings: one record with a field per launcher.ini key, and the
// option tables of the enumerated settings. Pages bind their widgets to these
// fields; settings/ reads and writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

// Parallel lists: the value written to launcher.ini and passed to the game, and
// the label shown in the combo box (English, marked for the catalogue: shown
// through tr). Index 0 is the default of every table.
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
  // The language of the launcher's texts: "" as the desktop's, else the code of
  // one the launcher speaks (en, fr, de, es, it).
  std::string language;

  bool operator==(const LauncherSettings&) const = default;
};

}  // namespace launcher
