// Plane geometry for the lettering: points in the plane of the letters (x to the right, z up) and
// the exact integer predicates the triangulation relies on. Every vertex of a stored object is an
// integer point, so orientation and circle tests on integers decide without rounding error.
#pragma once

#include <cstdint>
#include <vector>

namespace objects {

struct PointF {
  double x = 0;
  double z = 0;
};

struct PointI {
  int32_t x = 0;
  int32_t z = 0;
  bool operator==(const PointI&) const = default;
};

// Twice the signed area of (a, b, c): positive when a, b, c turn counter-clockwise (z up).
inline int64_t orient(PointI a, PointI b, PointI c) {
  return (int64_t{b.x} - a.x) * (int64_t{c.z} - a.z) - (int64_t{b.z} - a.z) * (int64_t{c.x} - a.x);
}

// Positive when d lies strictly inside the circle through the counter-clockwise triangle a, b, c.
inline int64_t in_circle(PointI a, PointI b, PointI c, PointI d) {
  const int64_t adx = a.x - d.x, adz = a.z - d.z;
  const int64_t bdx = b.x - d.x, bdz = b.z - d.z;
  const int64_t cdx = c.x - d.x, cdz = c.z - d.z;
  const int64_t ad = adx * adx + adz * adz;
  const int64_t bd = bdx * bdx + bdz * bdz;
  const int64_t cd = cdx * cdx + cdz * cdz;
  return adx * (bdz * cd - bd * cdz) - adz * (bdx * cd - bd * cdx) + ad * (bdx * cdz - bdz * cdx);
}

// True when p lies inside the counter-clockwise triangle a, b, c or on its border.
inline bool in_triangle_or_on_border(PointI a, PointI b, PointI c, PointI p) {
  return orient(a, b, p) >= 0 && orient(b, c, p) >= 0 && orient(c, a, p) >= 0;
}

// True when the closed segments ab and cd share at least one point.
bool segments_touch(PointI a, PointI b, PointI c, PointI d);

// Twice the signed area of a closed ring.
int64_t ring_area2(const std::vector<PointI>& ring);

// Even-odd containment of a point that lies on no edge of the ring.
bool ring_contains(const std::vector<PointI>& ring, PointF p);

}  // namespace objects
