// The Display page's texts and window-size list.
#include "page_logic/display_options.h"

#include "settings/settings.h"

namespace launcher {

namespace {

std::string sizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace

std::vector<WindowSize> windowSizesFitting(int monitorWidth, int monitorHeight) {
  std::vector<WindowSize> sizes;
  for (const WindowSize& size : kWindowPresets) {
    if (size.width <= monitorWidth && size.height <= monitorHeight) sizes.push_back(size);
  }
  return sizes;
}

std::string windowSizeLabel(WindowSize size) {
  const bool fourThree = 3 * size.width == 4 * size.height;
  return sizeText(size.width, size.height) + (fourThree ? "  (4:3)" : "  (16:9)");
}

std::string windowSizePreview(const LauncherSettings& settings) {
  if (settings.window_auto) return kFitToScreen;
  return sizeText(settings.window_width, settings.window_height);
}

std::string resolutionHelp(int32_t renderer, int32_t scale) {
  if (renderer == kRendererCpu) {
    return "The CPU renderer always draws at the original 640 x 512. Pick the GPU renderer to render sharper.";
  }
  if (scale == 0) {
    return "Up to 3x (1920 x 1536), lowered while your graphics card cannot keep up and raised again when it can.";
  }
  const int n = scale < 1 ? 1 : scale > 4 ? 4 : scale;
  const char* suffix = n == 1 ? " (original)" : n == 3 ? " (default)" : "";
  return sizeText(640 * n, 512 * n) + suffix + ". How sharp the 3D is drawn; higher needs a stronger graphics card.";
}

std::string screenSizeHelp(int monitorWidth, int monitorHeight) {
  return "Your screen is " + sizeText(monitorWidth, monitorHeight) +
         ". The window can still be resized while playing.";
}

}  // namespace launcher
