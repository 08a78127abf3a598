// What the Display page offers, as plain functions the tests call directly:
// the internal-resolution help text and the window sizes that fit the monitor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/translate.h"  // N_

namespace launcher {

struct LauncherSettings;

struct WindowSize {
  int width = 0;
  int height = 0;
};

// The preset window sizes, 4:3 ones first, in the order the list shows them.
inline constexpr WindowSize kWindowPresets[] = {
    {960, 720},   {1280, 960}, {1440, 1080}, {1600, 1200}, {1920, 1440}, {2560, 1920},
    {1280, 720},  {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160},
};

// The presets no wider and no taller than the monitor, in preset order.
std::vector<WindowSize> windowSizesFitting(int monitorWidth, int monitorHeight);

// "1280 x 960  (4:3)"; every size that is not 4:3 is called 16:9.
std::string windowSizeLabel(WindowSize size);

// The combo's preview: "Fit to screen (default)" or "<width> x <height>".
std::string windowSizePreview(const LauncherSettings& settings);

// Help under the five resolution buttons, for the renderer and scale (0 to 4).
std::string resolutionHelp(int32_t renderer, int32_t scale);

// "Your screen is 1920 x 1080. The window can still be resized while playing."
std::string screenSizeHelp(int monitorWidth, int monitorHeight);

inline constexpr const char* kFitToScreen = N_("Fit to screen (default)");  // translated where shown

}  // namespace launcher
