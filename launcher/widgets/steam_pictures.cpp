// Steam's library pictures from the window icon: the icon, scaled smoothly, in
// the middle of a canvas of the launcher's clear colour, a little lighter at
// the top, as the icon's own background is.
#include "widgets/steam_pictures.h"

#include "assets/assets.h"
#include "raylib.h"

namespace launcher {

namespace {

std::string pngOf(const Image& image) {
  int size = 0;
  unsigned char* bytes = ExportImageToMemory(image, ".png", &size);
  if (bytes == nullptr) return "";
  std::string png(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
  MemFree(bytes);
  return png;
}

// The icon at `side` pixels in the middle of a width x height canvas.
std::string canvasWithIcon(const Image& icon, int width, int height, int side) {
  Image canvas = GenImageGradientLinear(width, height, 0, Color{28, 31, 36, 255}, Color{22, 25, 29, 255});
  if (canvas.data == nullptr) return "";
  const Rectangle from{0, 0, static_cast<float>(icon.width), static_cast<float>(icon.height)};
  const Rectangle to{(width - side) / 2.0f, (height - side) / 2.0f, static_cast<float>(side),
                     static_cast<float>(side)};
  ImageDraw(&canvas, icon, from, to, WHITE);
  std::string png = pngOf(canvas);
  UnloadImage(canvas);
  return png;
}

}  // namespace

SteamPictures makeSteamPictures() {
  SteamPictures pictures;
  Image icon = LoadImageFromMemory(".png", qln_window_icon, static_cast<int>(qln_window_icon_size));
  if (icon.data == nullptr) return pictures;
  ImageFormat(&icon, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
  pictures.icon.assign(reinterpret_cast<const char*>(qln_window_icon), qln_window_icon_size);
  pictures.portrait = canvasWithIcon(icon, 600, 900, 440);
  pictures.wide = canvasWithIcon(icon, 920, 430, 320);
  UnloadImage(icon);
  return pictures;
}

}  // namespace launcher
