// The product mark: a faceted green gem of four triangles. The header draws it
// and the icon generator paints the window icon from the same geometry.
#pragma once

namespace launcher {

struct GemTriangle {
  float ax, ay, bx, by, cx, cy;
  unsigned char r, g, b;
};

// The gem of a header of height h whose top-left corner is (x, y).
inline void gemTriangles(float x, float y, float h, GemTriangle out[4]) {
  const float s = 0.95f * h;
  const float cx = x + 0.32f * h;
  const float cy = y + 0.5f * h;
  const float topX = cx, topY = cy - s / 2;
  const float bottomX = cx, bottomY = cy + s / 2;
  const float girdle = cy - 0.12f * s;
  const float leftX = cx - 0.36f * s, rightX = cx + 0.36f * s;
  const float innerX = cx + 0.054f * s, innerY = girdle + 0.06f * s;
  out[0] = {topX, topY, leftX, girdle, innerX, innerY, 120, 230, 120};
  out[1] = {topX, topY, innerX, innerY, rightX, girdle, 70, 185, 80};
  out[2] = {leftX, girdle, bottomX, bottomY, innerX, innerY, 60, 170, 70};
  out[3] = {innerX, innerY, bottomX, bottomY, rightX, girdle, 35, 125, 50};
}

}  // namespace launcher
