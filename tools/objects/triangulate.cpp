/*
 * Fills outlines with triangles, all state being held in one RegionMesh. triangulate_region comes
 * first: it joins the holes to the outer ring as a single closed index list, clips ears from that
 * list and records the ring edges. make_delaunay then flips edges shared by two triangles but
 * leaves the recorded ones alone, and add_interior_points splits triangles at new points, calling
 * make_delaunay after each. Points are only appended, so indices already stored in triangles and
 * edges stay valid. Failures are thrown, and by then the mesh may be partly changed.
 */
#include "tools/objects/triangulate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>

namespace objects {
namespace {

using Edge = std::pair<int, int>;

// Puts the smaller index first so that both directions of an edge give one key: (7, 3) and (3, 7)
// both become (3, 7), the form kept in outline_edges.
Edge undirected(int u, int v) { return u < v ? Edge{u, v} : Edge{v, u}; }

double squared(double v) { return v * v; }

// orient gives twice the signed area, hence the factor 2 here. For (0,0), (4,0), (0,3) that is 12
// against squared sides of 50, about 0.83. A clockwise triangle comes out negative.
double quality(PointI a, PointI b, PointI c) {
  const double area2 = static_cast<double>(orient(a, b, c));
  const double sides = squared(b.x - a.x) + squared(b.z - a.z) + squared(c.x - b.x) + squared(c.z - b.z) +
                       squared(a.x - c.x) + squared(a.z - c.z);
  return sides > 0 ? 2.0 * std::sqrt(3.0) * area2 / sides : 0.0;
}

// True when the open segment p-q crosses or touches an edge of the polygon that does not end at
// a point equal to p or q.
bool segment_blocked(const std::vector<PointI>& pts, const std::vector<int>& poly, PointI p, PointI q) {
  for (size_t i = 0; i < poly.size(); ++i) {
    const PointI a = pts[poly[i]], b = pts[poly[(i + 1) % poly.size()]];
    // Ends are compared by position, not by index, because a bridged polygon holds the bridge's
    // end vertices twice.
    if (a == p || a == q || b == p || b == q) continue;
    if (segments_touch(a, b, p, q)) return true;
  }
  return false;
}

// Joins a hole into the polygon by the shortest bridge that crosses no outline and runs through
// the region.
void bridge_hole(const std::vector<PointI>& pts, std::vector<int>& poly, const std::vector<int>& hole,
                 const std::vector<std::vector<int>>& all_holes) {
  std::vector<PointI> hole_ring;
  for (int i : hole) hole_ring.push_back(pts[i]);
  std::vector<PointI> poly_ring;
  for (int i : poly) poly_ring.push_back(pts[i]);
  int64_t best = -1;
  size_t best_p = 0, best_h = 0;
  for (size_t pi = 0; pi < poly.size(); ++pi)
    for (size_t hi = 0; hi < hole.size(); ++hi) {
      const PointI p = pts[poly[pi]], h = pts[hole[hi]];
      const int64_t d2 = (int64_t{p.x} - h.x) * (p.x - h.x) + (int64_t{p.z} - h.z) * (p.z - h.z);
      // Distance goes first because the checks below walk whole rings; on a tie the earlier pair
      // stays.
      if (best >= 0 && d2 >= best) continue;
      if (segment_blocked(pts, poly, p, h)) continue;
      bool blocked = false;
      // all_holes still includes the hole being joined, while holes joined earlier are already
      // part of poly.
      for (const auto& other : all_holes) blocked = blocked || segment_blocked(pts, other, p, h);
      if (blocked) continue;
      const PointF mid{(p.x + h.x) / 2.0, (p.z + h.z) / 2.0};
      // Edges ending at p or h were skipped above, so the segment could still run outside the
      // polygon or through the hole itself; its midpoint settles that.
      if (!ring_contains(poly_ring, mid) || ring_contains(hole_ring, mid)) continue;
      best = d2;
      best_p = pi;
      best_h = hi;
    }
  if (best < 0) throw std::runtime_error("no bridge into a hole");
  // The bridge is walked both ways, so its two ends appear twice. With poly 0 1 2 3, hole 4 5 6
  // and a bridge from 1 to 5, joined is 0 1 5 6 4 5 1 2 3: the list grows by the hole's size plus
  // two.
  std::vector<int> joined(poly.begin(), poly.begin() + static_cast<long>(best_p) + 1);
  for (size_t k = 0; k <= hole.size(); ++k) joined.push_back(hole[(best_h + k) % hole.size()]);
  joined.insert(joined.end(), poly.begin() + static_cast<long>(best_p), poly.end());
  poly = std::move(joined);
}

bool is_ear(const std::vector<PointI>& pts, const std::vector<int>& poly, size_t i) {
  const size_t n = poly.size();
  const PointI p = pts[poly[(i + n - 1) % n]], c = pts[poly[i]], q = pts[poly[(i + 1) % n]];
  // Only a strict left turn counts, so each clipped ear has positive area and turns the same way
  // as the ring.
  if (orient(p, c, q) <= 0) return false;
  for (int v : poly) {
    const PointI x = pts[v];
    if (x == p || x == c || x == q) continue;
    if (in_triangle_or_on_border(p, c, q, x)) return false;
  }
  return !segment_blocked(pts, poly, p, q);
}

}  // namespace

double triangle_quality(const RegionMesh& mesh, const Triangle& t) {
  return quality(mesh.points[t.a], mesh.points[t.b], mesh.points[t.c]);
}

void triangulate_region(RegionMesh& mesh, const std::vector<int>& outer,
                        const std::vector<std::vector<int>>& holes) {
  const auto& pts = mesh.points;
  auto note_ring = [&](const std::vector<int>& ring) {
    // Bridges are not recorded here, which leaves make_delaunay free to flip them.
    for (size_t i = 0; i < ring.size(); ++i) mesh.outline_edges.insert(undirected(ring[i], ring[(i + 1) % ring.size()]));
  };
  note_ring(outer);
  for (const auto& hole : holes) note_ring(hole);

  std::vector<int> poly = outer;
  std::vector<std::vector<int>> pending = holes;
  while (!pending.empty()) {
    bridge_hole(pts, poly, pending.back(), pending);
    pending.pop_back();
  }
  // Clip the best-shaped ear each time.
  while (poly.size() > 3) {
    double best_quality = -1;
    size_t best = poly.size();
    for (size_t i = 0; i < poly.size(); ++i) {
      if (!is_ear(pts, poly, i)) continue;
      const size_t n = poly.size();
      const double q = quality(pts[poly[(i + n - 1) % n]], pts[poly[i]], pts[poly[(i + 1) % n]]);
      if (q > best_quality) {
        best_quality = q;
        best = i;
      }
    }
    if (best == poly.size()) throw std::runtime_error("ear clipping found no ear");
    const size_t n = poly.size();
    // Each cut removes one corner and gives one triangle, so n corners yield n - 2 triangles: a
    // square with a triangular hole has 4 + 3 + 2 = 9 corners and gives 7.
    mesh.triangles.push_back({poly[(best + n - 1) % n], poly[best], poly[(best + 1) % n]});
    poly.erase(poly.begin() + static_cast<long>(best));
  }
  if (orient(pts[poly[0]], pts[poly[1]], pts[poly[2]]) <= 0) throw std::runtime_error("flat last ear");
  mesh.triangles.push_back({poly[0], poly[1], poly[2]});
}

void make_delaunay(RegionMesh& mesh) {
  const auto& pts = mesh.points;
  auto& tris = mesh.triangles;
  // Directed edge -> the triangle that has it.
  std::map<Edge, size_t> owner;
  auto edges_of = [](const Triangle& t) {
    return std::array<Edge, 3>{Edge{t.a, t.b}, Edge{t.b, t.c}, Edge{t.c, t.a}};
  };
  for (size_t t = 0; t < tris.size(); ++t)
    for (const Edge& e : edges_of(tris[t])) owner[e] = t;
  bool changed = true;
  while (changed) {
    changed = false;
    for (size_t t = 0; t < tris.size(); ++t) {
      for (const Edge& e : edges_of(tris[t])) {
        if (mesh.outline_edges.count(undirected(e.first, e.second)) != 0) continue;
        const auto twin = owner.find({e.second, e.first});
        // Neighbours that turn the same way hold their shared edge in opposite directions; without
        // a reversed copy there is nothing to flip with.
        if (twin == owner.end()) continue;
        const size_t u = twin->second;
        const int a = e.first, b = e.second;
        const Triangle& ta = tris[t];
        const Triangle& tb = tris[u];
        const int c = ta.a != a && ta.a != b ? ta.a : (ta.b != a && ta.b != b ? ta.b : ta.c);
        const int d = tb.a != a && tb.a != b ? tb.a : (tb.b != a && tb.b != b ? tb.b : tb.c);
        // The test is strict so that four points on one circle are left alone; otherwise their
        // diagonal could flip back and forth without end.
        if (in_circle(pts[a], pts[b], pts[c], pts[d]) <= 0) continue;
        // Both new triangles need positive area, which rules out a flip when the four points form
        // no strictly convex quadrilateral.
        if (orient(pts[d], pts[b], pts[c]) <= 0 || orient(pts[c], pts[a], pts[d]) <= 0) continue;
        // All old edges go before new ones are entered: edge d-b moves from u to t, and erasing
        // u's edges later would drop it again. With a, b, c, d as 0, 1, 2, 3, triangles 0 1 2 and
        // 1 0 3 become 3 1 2 and 2 0 3.
        for (const Edge& old : edges_of(tris[t])) owner.erase(old);
        for (const Edge& old : edges_of(tris[u])) owner.erase(old);
        tris[t] = {d, b, c};
        tris[u] = {c, a, d};
        for (const Edge& fresh : edges_of(tris[t])) owner[fresh] = t;
        for (const Edge& fresh : edges_of(tris[u])) owner[fresh] = u;
        changed = true;
        // The edges being walked belong to the replaced triangle; the next pass looks at the new
        // ones.
        break;
      }
    }
  }
}

void add_interior_points(RegionMesh& mesh, int count) {
  auto strictly_inside = [&](const Triangle& t, PointI p) {
    return orient(mesh.points[t.a], mesh.points[t.b], p) > 0 && orient(mesh.points[t.b], mesh.points[t.c], p) > 0 &&
           orient(mesh.points[t.c], mesh.points[t.a], p) > 0;
  };
  auto shares_vertex = [](const Triangle& s, const Triangle& t) {
    for (int v : {t.a, t.b, t.c})
      if (v == s.a || v == s.b || v == s.c) return true;
    return false;
  };
  for (int added = 0; added < count; ++added) {
    // Candidates by circumradius, largest first, each with its circumcentre.
    struct Candidate {
      double radius;
      size_t triangle;
      PointF centre;
    };
    std::vector<Candidate> candidates;
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
      const PointI a = mesh.points[mesh.triangles[t].a], b = mesh.points[mesh.triangles[t].b],
                   c = mesh.points[mesh.triangles[t].c];
      const double d = 2.0 * static_cast<double>(orient(a, b, c));
      const double bx = b.x - a.x, bz = b.z - a.z, cx = c.x - a.x, cz = c.z - a.z;
      // (ux, uz) is the circumcentre relative to a, so its length is the radius. For (0,0), (4,0),
      // (0,3), d is 24 and the offset (2, 1.5), radius 2.5.
      const double ux = (cz * (bx * bx + bz * bz) - bz * (cx * cx + cz * cz)) / d;
      const double uz = (bx * (cx * cx + cz * cz) - cx * (bx * bx + bz * bz)) / d;
      candidates.push_back({std::hypot(ux, uz), t, {a.x + ux, a.z + uz}});
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& l, const Candidate& r) { return l.radius > r.radius; });
    size_t host = mesh.triangles.size();
    PointI spot;
    for (const Candidate& cand : candidates) {
      const Triangle& w = mesh.triangles[cand.triangle];
      // The circumcentre, if it falls near the triangle (in another letter it would be no help).
      spot = {static_cast<int32_t>(std::lround(cand.centre.x)), static_cast<int32_t>(std::lround(cand.centre.z))};
      for (size_t t = 0; t < mesh.triangles.size() && host == mesh.triangles.size(); ++t)
        if (shares_vertex(w, mesh.triangles[t]) && strictly_inside(mesh.triangles[t], spot)) host = t;
      if (host != mesh.triangles.size()) break;
      // Fall back to the rounded centroid, which in a small or thin triangle can land on or past a
      // side; then the next candidate is tried.
      const PointI a = mesh.points[w.a], b = mesh.points[w.b], c = mesh.points[w.c];
      spot = {static_cast<int32_t>(std::lround((a.x + b.x + c.x) / 3.0)),
              static_cast<int32_t>(std::lround((a.z + b.z + c.z) / 3.0))};
      if (strictly_inside(w, spot)) {
        host = cand.triangle;
        break;
      }
    }
    if (host == mesh.triangles.size()) throw std::runtime_error("no room for an interior point");
    const int p = static_cast<int>(mesh.points.size());
    mesh.points.push_back(spot);
    // Taken by value, since its slot is overwritten next and push_back may move the array. The
    // split adds two triangles.
    const Triangle t = mesh.triangles[host];
    mesh.triangles[host] = {t.a, t.b, p};
    mesh.triangles.push_back({t.b, t.c, p});
    mesh.triangles.push_back({t.c, t.a, p});
    make_delaunay(mesh);
  }
}

}  // namespace objects
