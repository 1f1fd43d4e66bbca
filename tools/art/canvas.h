// A pixel-art canvas: shapes are laid on in order, each pixel remembering which shape covers it,
// so that every shape can be given its own dark outline where it lies over what is behind it.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "tools/art/raster.h"
#include "tools/art/shapes.h"

namespace art {

using Distance = std::function<float(Point)>;

struct Canvas {
  Indexed colours;
  std::vector<int> owners;  // 0 for the background, then one number per shape, later ones higher
  int next_owner = 1;

  Canvas(int width, int height, uint8_t background)
      : colours(width, height, background), owners(size_t(width) * height, 0) {}

  int owner(int x, int y) const {
    if (x < 0 || y < 0 || x >= colours.width || y >= colours.height) return 0;
    return owners[size_t(y) * colours.width + x];
  }

  // Lays a shape over every pixel whose centre lies inside it; colour(p, d) gives its colour.
  // Returns the shape's number for outline().
  int fill(const Distance& inside, const std::function<uint8_t(Point, float)>& colour) {
    const int id = next_owner++;
    for (int y = 0; y < colours.height; ++y) {
      for (int x = 0; x < colours.width; ++x) {
        const Point p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
        const float d = inside(p);
        if (d < 0) {
          colours.at(x, y) = colour(p, d);
          owners[size_t(y) * colours.width + x] = id;
        }
      }
    }
    return id;
  }

  // The shape's pixels that touch (side by side) something laid before it take the outline colour.
  void outline(int id, uint8_t colour) {
    std::vector<size_t> edge;
    for (int y = 0; y < colours.height; ++y) {
      for (int x = 0; x < colours.width; ++x) {
        if (owner(x, y) != id) continue;
        if (owner(x - 1, y) < id || owner(x + 1, y) < id || owner(x, y - 1) < id ||
            owner(x, y + 1) < id) {
          edge.push_back(size_t(y) * colours.width + x);
        }
      }
    }
    for (size_t i : edge) colours.pixels[i] = colour;
  }
};

// Light on a rounded shape, from its distance: flat in the middle, curving down to the edge
// over `rim` pixels, lit from the upper left. Returns the brightness, 0 to about 1.2.
inline float pillow(const Distance& inside, Point p, float rim, float specular = 0.5f) {
  auto height = [&](Point q) {
    const float depth = std::min(-inside(q) / rim, 1.0f);
    const float u = 1.0f - std::max(depth, 0.0f);
    return std::sqrt(std::max(0.0f, 1.0f - u * u));
  };
  const float e = 0.5f;
  const float dx = (height({p.x + e, p.y}) - height({p.x - e, p.y})) / (2 * e) * rim;
  const float dy = (height({p.x, p.y + e}) - height({p.x, p.y - e})) / (2 * e) * rim;
  float nx = -dx, ny = -dy, nz = 1.0f;
  const float n = std::sqrt(nx * nx + ny * ny + nz * nz);
  nx /= n, ny /= n, nz /= n;
  const float lx = -0.5f, ly = -0.6f, lz = 0.62f;  // unit vector towards the light
  const float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
  const float hx = lx, hy = ly, hz = lz + 1.0f;
  const float hn = std::sqrt(hx * hx + hy * hy + hz * hz);
  const float shine = std::pow(std::max(0.0f, (nx * hx + ny * hy + nz * hz) / hn), 20.0f);
  return 0.12f + 0.85f * diffuse + specular * shine;
}

// Light across an upright cylinder at horizontal position t (-1 left edge, 1 right edge): the
// bright streak left of the middle and the dark fall-off to the sides of turned metal.
inline float cylinder(float t) {
  t = std::clamp(t, -1.0f, 1.0f);
  const float nx = t, nz = std::sqrt(1 - t * t);
  const float diffuse = std::max(0.0f, -0.55f * nx + 0.83f * nz);
  const float streak = std::pow(std::max(0.0f, 1.0f - std::abs(t + 0.42f) * 4.0f), 2.0f);
  const float back = std::pow(std::max(0.0f, 1.0f - std::abs(t - 0.72f) * 6.0f), 2.0f);
  return 0.08f + 0.75f * diffuse + 0.55f * streak + 0.2f * back;
}

}  // namespace art
