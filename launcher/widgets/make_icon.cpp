// Build-time tool: paints the launcher's 256 x 256 window icon (the gem of the
// header on a dark rounded square) and writes it as PNG.
//
// Usage: qln_make_icon <output.png>
#include <cmath>
#include <cstdio>
#include <vector>

#include "raylib.h"
#include "widgets/gem.h"

using launcher::GemTriangle;
using launcher::gemTriangles;

namespace {

constexpr int kSize = 256;
constexpr int kSamples = 4;  // 4 x 4 samples per pixel for smooth edges
constexpr float kCorner = 52.0f;

struct Rgba { float r = 0, g = 0, b = 0, a = 0; };

bool insideTriangle(const GemTriangle& t, float x, float y) {
  auto edge = [](float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  };
  const float d1 = edge(t.ax, t.ay, t.bx, t.by, x, y);
  const float d2 = edge(t.bx, t.by, t.cx, t.cy, x, y);
  const float d3 = edge(t.cx, t.cy, t.ax, t.ay, x, y);
  const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
  const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

bool insideRoundedSquare(float x, float y) {
  const float cx = std::fmin(std::fmax(x, kCorner), kSize - kCorner);
  const float cy = std::fmin(std::fmax(y, kCorner), kSize - kCorner);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= kCorner * kCorner;
}

// Colour of one sample point: the gem over the background, or nothing.
Rgba sample(const GemTriangle gem[4], float x, float y) {
  if (!insideRoundedSquare(x, y)) return {};
  for (int i = 0; i < 4; ++i) {
    if (insideTriangle(gem[i], x, y)) return {gem[i].r / 255.0f, gem[i].g / 255.0f, gem[i].b / 255.0f, 1};
  }
  // Background: the launcher's clear colour, a little lighter towards the top.
  const float light = 1.0f + 0.25f * (1.0f - y / kSize);
  return {22 / 255.0f * light, 25 / 255.0f * light, 29 / 255.0f * light, 1};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qln_make_icon <output.png>\n");
    return 1;
  }
  const float H = 212.0f;  // header height whose gem fills most of the icon
  GemTriangle gem[4];
  gemTriangles(kSize / 2.0f - 0.32f * H, kSize / 2.0f - 0.5f * H, H, gem);

  std::vector<unsigned char> pixels(kSize * kSize * 4);
  for (int py = 0; py < kSize; ++py) {
    for (int px = 0; px < kSize; ++px) {
      Rgba sum;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Rgba c = sample(gem, px + (sx + 0.5f) / kSamples, py + (sy + 0.5f) / kSamples);
          sum.r += c.r * c.a; sum.g += c.g * c.a; sum.b += c.b * c.a; sum.a += c.a;
        }
      }
      unsigned char* out = &pixels[(py * kSize + px) * 4];
      const float n = kSamples * kSamples;
      const float a = sum.a / n;
      auto channel = [&](float premultiplied) {
        return static_cast<unsigned char>(a > 0 ? std::lround(std::fmin(premultiplied / sum.a, 1.0f) * 255) : 0);
      };
      out[0] = channel(sum.r); out[1] = channel(sum.g); out[2] = channel(sum.b);
      out[3] = static_cast<unsigned char>(std::lround(a * 255));
    }
  }

  SetTraceLogLevel(LOG_WARNING);
  Image image{pixels.data(), kSize, kSize, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
  if (!ExportImage(image, argv[1])) {
    std::fprintf(stderr, "qln_make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
