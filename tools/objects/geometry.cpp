/*
 * Answers where integer segments and rings lie relative to each other. The segment test compares
 * the signs of four exact orientations, so shared ends and overlaps count as touching, while the
 * ring functions walk the closed edges.
 */
#include "tools/objects/geometry.h"

#include <algorithm>

namespace objects {
namespace {

int sign(int64_t v) { return (v > 0) - (v < 0); }

bool within_box(PointI a, PointI b, PointI p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.z, b.z) <= p.z &&
         p.z <= std::max(a.z, b.z);
}

}  // namespace

bool segments_touch(PointI a, PointI b, PointI c, PointI d) {
  const int o1 = sign(orient(a, b, c)), o2 = sign(orient(a, b, d));
  const int o3 = sign(orient(c, d, a)), o4 = sign(orient(c, d, b));
  if (o1 != o2 && o3 != o4) return true;
  return (o1 == 0 && within_box(a, b, c)) || (o2 == 0 && within_box(a, b, d)) ||
         (o3 == 0 && within_box(c, d, a)) || (o4 == 0 && within_box(c, d, b));
}

// The square (0,0), (2,0), (2,2), (0,2) gives 8; walked the other way it gives -8.
int64_t ring_area2(const std::vector<PointI>& ring) {
  int64_t sum = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const PointI& p = ring[i];
    const PointI& q = ring[(i + 1) % ring.size()];
    sum += int64_t{p.x} * q.z - int64_t{q.x} * p.z;
  }
  return sum;
}

// The half-open height test counts a vertex at p's height once and skips level edges, so the
// division never meets zero.
bool ring_contains(const std::vector<PointI>& ring, PointF p) {
  bool inside = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const PointI& a = ring[i];
    const PointI& b = ring[j];
    if ((a.z > p.z) != (b.z > p.z)) {
      const double cross_x = a.x + (p.z - a.z) * (b.x - a.x) / static_cast<double>(b.z - a.z);
      if (p.x < cross_x) inside = !inside;
    }
  }
  return inside;
}

}  // namespace objects
