// The Display page's texts and window-size list.
#include "page_logic/display_options.h"

#include "base/translate.h"
#include "settings/settings.h"

namespace launcher {

namespace {

// TRANSLATORS: a size in pixels, width x height ("1280 x 960").
std::string sizeText(int width, int height) { return trf("%d x %d", width, height); }

}  // namespace

// Keeps every preset whose both sides are within the monitor's, in preset order; equal sides count
// as fitting, so a 1920 x 1080 monitor keeps 960 x 720, 1280 x 960, 1440 x 1080, 1280 x 720, 1600
// x 900 and 1920 x 1080.
std::vector<WindowSize> windowSizesFitting(int monitorWidth, int monitorHeight) {
  std::vector<WindowSize> sizes;
  for (const WindowSize& size : kWindowPresets) {
    if (size.width <= monitorWidth && size.height <= monitorHeight) sizes.push_back(size);
  }
  return sizes;
}

std::string windowSizeLabel(WindowSize size) {
  // Exact integer cross-multiplication: 1280 x 960 gives 3840 on both sides; 1280 x 720 gives 3840
  // against 2880, so it is labelled 16:9.
  const bool fourThree = 3 * size.width == 4 * size.height;
  return sizeText(size.width, size.height) + (fourThree ? "  (4:3)" : "  (16:9)");
}

std::string windowSizePreview(const LauncherSettings& settings) {
  // The fit-to-screen flag wins over the stored width and height.
  if (settings.window_auto) return tr(kFitToScreen);
  return sizeText(settings.window_width, settings.window_height);
}

std::string resolutionHelp(int32_t renderer, int32_t scale) {
  if (renderer == kRendererCpu) {
    return tr("The CPU renderer always draws at the original 640 x 512. Pick the GPU renderer to render sharper.");
  }
  // Scale 0 is the automatic mode, described apart from the fixed sizes.
  if (scale == 0) {
    return tr("Up to 3x (1920 x 1536), lowered while your graphics card cannot keep up and raised again when it can.");
  }
  // Out-of-range scales are clamped to 1..4: a scale of 7 shows 2560 x 2048, a negative one 640 x
  // 512.
  const int n = scale < 1 ? 1 : scale > 4 ? 4 : scale;
  const std::string size = sizeText(640 * n, 512 * n);
  // TRANSLATORS: %s is the size the game is drawn at ("1920 x 1536").
  if (n == 1) {
    return trf("%s (original). How sharp the 3D is drawn; higher needs a stronger graphics card.", size.c_str());
  }
  if (n == 3) {
    return trf("%s (default). How sharp the 3D is drawn; higher needs a stronger graphics card.", size.c_str());
  }
  return trf("%s. How sharp the 3D is drawn; higher needs a stronger graphics card.", size.c_str());
}

std::string screenSizeHelp(int monitorWidth, int monitorHeight) {
  // TRANSLATORS: %s is the screen's size ("1920 x 1080").
  return trf("Your screen is %s. The window can still be resized while playing.",
             sizeText(monitorWidth, monitorHeight).c_str());
}

}  // namespace launcher
