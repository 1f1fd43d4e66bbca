/*
 * Filters work on whole planes and return new ones: blur alternates horizontal and vertical box
 * passes, downsample averages blocks, and bayer looks up a dither threshold.
 */
#include "tools/art/raster.h"

namespace art {

namespace {

Plane box_pass(const Plane& source, int radius, bool horizontal) {
  Plane out(source.width, source.height);
  const float scale = 1.0f / static_cast<float>(2 * radius + 1);
  const int lines = horizontal ? source.height : source.width;
  const int length = horizontal ? source.width : source.height;
  for (int line = 0; line < lines; ++line) {
    auto value = [&](int i) {
      return horizontal ? source.clamped(i, line) : source.clamped(line, i);
    };
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += value(i);
    for (int i = 0; i < length; ++i) {
      (horizontal ? out.at(i, line) : out.at(line, i)) = sum * scale;
      // Slides the window by one sample, so the cost does not grow with the radius: at radius 2,
      // going from i = 3 to 4 adds sample 6 and drops sample 1.
      sum += value(i + radius + 1) - value(i - radius);
    }
  }
  return out;
}

}  // namespace

Plane blur(const Plane& source, int radius) {
  if (radius <= 0) return source;
  Plane out = source;
  for (int pass = 0; pass < 3; ++pass) {
    out = box_pass(box_pass(out, radius, true), radius, false);
  }
  return out;
}

Plane downsample(const Plane& source, int factor) {
  // Integer division drops a partial block at the right or bottom: 17 columns at factor 8 give 2,
  // and the last column is not read.
  Plane out(source.width / factor, source.height / factor);
  const float scale = 1.0f / static_cast<float>(factor * factor);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      float sum = 0;
      for (int j = 0; j < factor; ++j) {
        for (int i = 0; i < factor; ++i) sum += source.at(x * factor + i, y * factor + j);
      }
      out.at(x, y) = sum * scale;
    }
  }
  return out;
}

float bayer(int x, int y) {
  static constexpr int MATRIX[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // The half step centres the thresholds on zero: entry 0 gives -0.46875 and entry 15 gives
  // 0.46875.
  return (static_cast<float>(MATRIX[y & 3][x & 3]) + 0.5f) / 16.0f - 0.5f;
}

}  // namespace art
