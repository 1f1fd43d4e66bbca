/*
 * Shades one point of a height field with a diffuse and a half-vector highlight term, both
 * computed from a normal that is derived from the neighbouring heights.
 */
#include "tools/art/relief.h"

#include <algorithm>
#include <cmath>

namespace art {

Lighting light_relief(const Plane& height, int x, int y, float steepness, Light light,
                      float shininess) {
  const float dx = (height.clamped(x + 1, y) - height.clamped(x - 1, y)) * 0.5f * steepness;
  const float dy = (height.clamped(x, y + 1) - height.clamped(x, y - 1)) * 0.5f * steepness;
  // The z of 1 keeps the length above zero even on flat ground, where the default light gives a
  // diffuse term of about 0.52.
  float nx = -dx, ny = -dy, nz = 1.0f;
  const float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
  nx /= nl, ny /= nl, nz /= nl;
  const float ll = std::sqrt(light.x * light.x + light.y * light.y + light.z * light.z);
  const float lx = light.x / ll, ly = light.y / ll, lz = light.z / ll;
  // Slopes turned away from the light give a negative product, which is cut to zero.
  const float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
  // Half-way vector between the light and the viewer (0, 0, 1).
  float hx = lx, hy = ly, hz = lz + 1.0f;
  const float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
  hx /= hl, hy /= hl, hz /= hl;
  const float shine = std::pow(std::max(0.0f, nx * hx + ny * hy + nz * hz), shininess);
  return {diffuse, shine};
}

}  // namespace art
