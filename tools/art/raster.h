// The generator's working pictures: float planes for painting and lighting, indexed pictures for
// what is stored.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace art {

struct Plane {
  int width = 0;
  int height = 0;
  std::vector<float> values;

  Plane() = default;
  Plane(int w, int h, float fill = 0.0f) : width(w), height(h), values(size_t(w) * h, fill) {}
  float& at(int x, int y) { return values[size_t(y) * width + x]; }
  float at(int x, int y) const { return values[size_t(y) * width + x]; }
  // Clamped to the edge: what lies outside repeats the border.
  float clamped(int x, int y) const {
    return at(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1));
  }
};

struct Indexed {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  Indexed() = default;
  Indexed(int w, int h, uint8_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  uint8_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  uint8_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Repeated box blur (three passes approximate a Gaussian of about the given radius).
Plane blur(const Plane& source, int radius);
// Mean of every factor x factor block: a supersampled plane brought down to picture size.
Plane downsample(const Plane& source, int factor);

// The 4x4 ordered-dither threshold at a pixel, in [-0.5, 0.5).
float bayer(int x, int y);

}  // namespace art
