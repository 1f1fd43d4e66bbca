// Signed distances of the simple shapes that the painted pictures are built from: negative
// inside, positive outside, in pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace art {

struct Point {
  float x = 0, y = 0;
};

inline float length(float x, float y) { return std::sqrt(x * x + y * y); }

// An ellipse with half-axes rx, ry (the distance is exact on the axes, close elsewhere).
inline float ellipse(Point p, Point centre, float rx, float ry) {
  const float nx = (p.x - centre.x) / rx, ny = (p.y - centre.y) / ry;
  return (length(nx, ny) - 1.0f) * std::min(rx, ry);
}

inline float circle(Point p, Point centre, float r) {
  return length(p.x - centre.x, p.y - centre.y) - r;
}

// Distance to the segment a-b, and where along it (0 at a, 1 at b) the nearest point lies.
inline float segment(Point p, Point a, Point b, float* along = nullptr) {
  const float bx = b.x - a.x, by = b.y - a.y;
  const float len2 = bx * bx + by * by;
  float t = len2 > 0 ? ((p.x - a.x) * bx + (p.y - a.y) * by) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  if (along != nullptr) *along = t;
  return length(p.x - a.x - t * bx, p.y - a.y - t * by);
}

// A tube along a path of points whose radius tapers linearly from r0 at the start to r1.
inline float tube(Point p, const std::vector<Point>& path, float r0, float r1) {
  float best = 1e9f;
  const float n = static_cast<float>(path.size() - 1);
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    float t = 0;
    const float d = segment(p, path[i], path[i + 1], &t);
    const float u = (static_cast<float>(i) + t) / n;
    best = std::min(best, d - (r0 + (r1 - r0) * u));
  }
  return best;
}

// Points along the quadratic Bezier curve a-control-b.
inline std::vector<Point> curve(Point a, Point control, Point b, int steps = 24) {
  std::vector<Point> points;
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps), u = 1 - t;
    points.push_back({u * u * a.x + 2 * u * t * control.x + t * t * b.x,
                      u * u * a.y + 2 * u * t * control.y + t * t * b.y});
  }
  return points;
}

// A rectangle with rounded corners of radius r.
inline float rounded_box(Point p, Point centre, float half_w, float half_h, float r) {
  const float qx = std::abs(p.x - centre.x) - half_w + r;
  const float qy = std::abs(p.y - centre.y) - half_h + r;
  return length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Union that blends two shapes over a width k, so that limbs grow out of bodies.
inline float smooth_union(float a, float b, float k) {
  const float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
  return b + (a - b) * h - k * h * (1 - h);
}

// Coverage (0 to 1) of a shape over a pixel's area from its distance at the pixel centre.
inline float coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

}  // namespace art
