/*
 * Builds the flat triangle mesh of a word from font outlines. build_word runs the steps in order:
 * letters are set side by side, stretched to the design's box, sorted into outer contours and
 * holes, resampled to an exact number of points, fitted again, rounded, repaired and checked, and
 * then triangulated and given interior points. Contours, hole flags and rings are matched by index
 * throughout, so resampling has to keep their number and order. A design that cannot meet its
 * ranges or counts ends in an exception carrying its name.
 */
#include "tools/objects/lettering.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "tools/objects/glyph_outline.h"

namespace objects {
namespace {

// A screen pixel of the 320 x 200 mode is 1.2 times as high as it is wide on a 4:3 display.
constexpr double PIXEL_HEIGHT = 1.2;

// Starts inside out, so the first point sets all four limits.
struct Box {
  double x0 = std::numeric_limits<double>::max(), x1 = std::numeric_limits<double>::lowest();
  double z0 = std::numeric_limits<double>::max(), z1 = std::numeric_limits<double>::lowest();
  void add(PointF p) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    z0 = std::min(z0, p.z);
    z1 = std::max(z1, p.z);
  }
};

// The leftmost (or rightmost) outline x in each horizontal band of a letter.
std::vector<double> profile(const GlyphOutline& glyph, double band, double z_base, size_t bands, bool right) {
  // Marks a band the letter does not reach; set_letters tests for these same extremes.
  const double none = right ? std::numeric_limits<double>::lowest() : std::numeric_limits<double>::max();
  std::vector<double> edge(bands, none);
  for (const auto& contour : glyph.contours) {
    const auto& pts = contour.points;
    for (size_t i = 0; i < pts.size(); ++i) {
      const PointF a = pts[i], b = pts[(i + 1) % pts.size()];
      // Samples lie less than half a band apart in height, so no band is jumped: an edge 3 bands
      // high is cut into 7 steps.
      const int steps = 1 + static_cast<int>(std::fabs(b.z - a.z) / band * 2);
      for (int s = 0; s <= steps; ++s) {
        const double t = static_cast<double>(s) / steps;
        const double x = a.x + t * (b.x - a.x), z = a.z + t * (b.z - a.z);
        const long k = std::lround((z - z_base) / band);
        if (k < 0 || k >= static_cast<long>(bands)) continue;
        double& e = edge[static_cast<size_t>(k)];
        e = right ? std::max(e, x) : std::min(e, x);
      }
    }
  }
  return edge;
}

// Scales first and shifts afterwards, so dx and dz are in the scaled units.
void move(GlyphOutline& glyph, double dx, double dz, double scale) {
  for (auto& contour : glyph.contours)
    for (auto& p : contour.points) p = {p.x * scale + dx, p.z * scale + dz};
}

std::vector<PointI> rounded(const std::vector<PointF>& ring) {
  std::vector<PointI> out;
  for (const PointF& p : ring)
    out.push_back({static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.z))});
  return out;
}

// A point whose neighbours lie on one ray from it (a spike of no width) or that coincides with
// its successor: such points appear where rounding meets the tiny notches and spurs of a letter.
bool degenerate_at(const std::vector<PointI>& ring, size_t i) {
  const size_t n = ring.size();
  const PointI p = ring[(i + n - 1) % n], v = ring[i], q = ring[(i + 1) % n];
  if (v == q || p == v) return true;
  // Collinear neighbours are a spike only when both lie on the same side of v. With p = (0,0) and
  // v = (5,0), q = (2,0) gives a product of 15 and is degenerate, while q = (9,0) gives -20 and is
  // a plain point on a straight side.
  return orient(p, v, q) == 0 && (int64_t{p.x} - v.x) * (q.x - v.x) + (int64_t{p.z} - v.z) * (q.z - v.z) > 0;
}

// Takes out each degenerate point and puts a point in the middle of its outline's longest side
// instead, so that the count stays.
void repair(std::vector<std::vector<PointI>>& rings) {
  for (auto& ring : rings) {
    // A removal or a new midpoint can make another point degenerate, so the search starts afresh
    // each time. The limit ends a ring that never settles, and check_simple then rejects it.
    for (int pass = 0; pass < 64; ++pass) {
      size_t bad = ring.size();
      for (size_t i = 0; i < ring.size() && bad == ring.size(); ++i)
        if (degenerate_at(ring, i)) bad = i;
      if (bad == ring.size()) break;
      ring.erase(ring.begin() + static_cast<long>(bad));
      size_t longest = 0;
      int64_t longest2 = -1;
      for (size_t i = 0; i < ring.size(); ++i) {
        const PointI a = ring[i], b = ring[(i + 1) % ring.size()];
        const int64_t d2 = (int64_t{a.x} - b.x) * (a.x - b.x) + (int64_t{a.z} - b.z) * (a.z - b.z);
        if (d2 > longest2) longest2 = d2, longest = i;
      }
      const PointI a = ring[longest], b = ring[(longest + 1) % ring.size()];
      const PointI mid{static_cast<int32_t>(std::lround((a.x + b.x) / 2.0)), static_cast<int32_t>(std::lround((a.z + b.z) / 2.0))};
      // Inserting behind the side's first end keeps the ring's order, also for the closing side,
      // where the point goes to the end.
      ring.insert(ring.begin() + static_cast<long>(longest) + 1, mid);
    }
  }
}

// Tests each pair of sides, across all rings, for contact. Neighbours in one ring share an end and
// would always touch, so they are skipped; the one way they could overlap, folding back, is caught
// by degenerate_at beforehand.
void check_simple(const std::vector<std::vector<PointI>>& rings, const std::string& name) {
  struct Seg {
    PointI a, b;
    size_t ring, index;
  };
  std::vector<Seg> segs;
  for (size_t r = 0; r < rings.size(); ++r)
    for (size_t i = 0; i < rings[r].size(); ++i) {
      if (degenerate_at(rings[r], i))
        throw std::runtime_error(name + ": an outline folds back at (" + std::to_string(rings[r][i].x) + ", " +
                                 std::to_string(rings[r][i].z) + ")");
      segs.push_back({rings[r][i], rings[r][(i + 1) % rings[r].size()], r, i});
    }
  for (size_t i = 0; i < segs.size(); ++i)
    for (size_t j = i + 1; j < segs.size(); ++j) {
      const Seg& s = segs[i];
      const Seg& t = segs[j];
      if (s.ring == t.ring) {
        const size_t n = rings[s.ring].size();
        if ((s.index + 1) % n == t.index || (t.index + 1) % n == s.index) continue;
      }
      if (segments_touch(s.a, s.b, t.a, t.b))
        throw std::runtime_error(name + ": outlines touch after rounding near (" + std::to_string(s.a.x) + ", " +
                                 std::to_string(s.a.z) + "), outlines " + std::to_string(s.ring) + " and " +
                                 std::to_string(t.ring));
    }
}

// The letters side by side in font units, each as near its left neighbour as the gap allows.
std::vector<OutlineContour> set_letters(const WordDesign& design) {
  const FontFile font(design.font_path);
  const double em = font.units_per_em();
  std::vector<GlyphOutline> placed;
  for (const Letter& letter : design.letters) {
    GlyphOutline glyph;
    if (letter.font_path.empty()) {
      glyph = font.glyph(letter.ch, design.widen_x * em, design.widen_z * em);
    } else {
      const FontFile own(letter.font_path);
      glyph = own.glyph(letter.ch, design.widen_x * own.units_per_em(), design.widen_z * own.units_per_em());
      // Brings a letter from another face into the word's units: a 1000-unit face in a 2048-unit
      // word is scaled by 2.048.
      move(glyph, 0, 0, em / own.units_per_em());
    }
    if (!placed.empty()) {
      // 768 bands of 1/256 em starting one em below the baseline span three ems, up to two above
      // it.
      const double band = em / 256;
      const double z_base = -em;
      const size_t bands = 768;
      const auto right = profile(placed.back(), band, z_base, bands, true);
      const auto left = profile(glyph, band, z_base, bands, false);
      // The band needing the largest shift decides. If the left letter ends at 500 and this one
      // starts at 40, that band asks for 460; another with 450 and 60 asks for 390, so 460 is
      // taken and the letters just meet in the first. The gap is added on top. The neighbour has
      // already been moved, so positions build up along the word.
      double shift = std::numeric_limits<double>::lowest();
      for (size_t k = 0; k < bands; ++k)
        if (right[k] > std::numeric_limits<double>::lowest() && left[k] < std::numeric_limits<double>::max())
          shift = std::max(shift, right[k] - left[k]);
      if (shift == std::numeric_limits<double>::lowest())
        throw std::runtime_error(design.name + ": letters side by side share no height");
      move(glyph, shift + design.gap * em, 0, 1.0);
    }
    placed.push_back(glyph);
  }
  std::vector<OutlineContour> contours;
  for (const auto& glyph : placed) contours.insert(contours.end(), glyph.contours.begin(), glyph.contours.end());
  return contours;
}

// Maps the points so that their box is exactly the object's ranges; returns the height stretch.
template <typename Rings, typename PointsOf>
double fit_to_ranges(Rings& rings, PointsOf points_of, const WordDesign& design) {
  // points_of has to return a reference, because the second loop writes the mapped points through
  // it.
  Box box;
  for (auto& ring : rings)
    for (const PointF& p : points_of(ring)) box.add(p);
  const double sx = (design.x_max - design.x_min) / (box.x1 - box.x0);
  const double sz = (design.z_max - design.z_min) / (box.z1 - box.z0);
  for (auto& ring : rings)
    for (PointF& p : points_of(ring)) p = {design.x_min + (p.x - box.x0) * sx, design.z_min + (p.z - box.z0) * sz};
  // With sx = 0.2 and sz = 0.25 the result is 0.25 * 1.2 / 0.2 = 1.5: letters half as tall again
  // as the font draws them.
  return sz * PIXEL_HEIGHT / sx;
}

// Holes are the contours inside an odd number of others.
std::vector<bool> find_holes(const std::vector<OutlineContour>& contours) {
  std::vector<std::vector<PointI>> coarse;
  for (const auto& contour : contours) coarse.push_back(rounded(contour.points));
  std::vector<bool> hole(contours.size(), false);
  for (size_t i = 0; i < contours.size(); ++i) {
    // One point stands for the whole contour, which holds as long as contours do not cross. The
    // inner outline of an "o" has depth 1 and is a hole; a contour inside that one has depth 2 and
    // is an outer one again.
    int depth = 0;
    for (size_t j = 0; j < contours.size(); ++j)
      if (j != i && ring_contains(coarse[j], contours[i].points[0])) ++depth;
    hole[i] = depth % 2 == 1;
  }
  return hole;
}

// Needed after repair, which may have removed the very point that reached a limit.
void check_ranges(const std::vector<std::vector<PointI>>& rings, const WordDesign& design) {
  int x0 = INT32_MAX, x1 = INT32_MIN, z0 = INT32_MAX, z1 = INT32_MIN;
  for (const auto& ring : rings)
    for (const PointI& p : ring) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
    }
  if (x0 != design.x_min || x1 != design.x_max || z0 != design.z_min || z1 != design.z_max)
    throw std::runtime_error(design.name + ": the outline points lost the exact ranges");
}

}  // namespace

// Expects a fresh report: slivers is only counted up, while the other fields are assigned.
RegionMesh build_word(const WordDesign& design, WordReport& report) {
  std::vector<OutlineContour> contours = set_letters(design);
  report.height_stretch = fit_to_ranges(contours, [](OutlineContour& c) -> auto& { return c.points; }, design);

  const std::vector<bool> hole = find_holes(contours);
  report.outer_contours = static_cast<int>(std::count(hole.begin(), hole.end(), false));
  report.holes = static_cast<int>(contours.size()) - report.outer_contours;
  report.interior_points = 2 * (report.outer_contours - report.holes) - (design.vertices - design.faces);
  if (report.interior_points < 0) throw std::runtime_error(design.name + ": too few contours for the counts");

  // Outline points (fitted once more: the sampled points' box is a little inside the outline's),
  // rounded to integers.
  auto rings_f = resample(contours, design.vertices - report.interior_points, design.sampling);
  fit_to_ranges(rings_f, [](std::vector<PointF>& r) -> auto& { return r; }, design);
  std::vector<std::vector<PointI>> rings;
  for (const auto& ring : rings_f) rings.push_back(rounded(ring));
  repair(rings);
  check_simple(rings, design.name);
  check_ranges(rings, design);

  // Outer rings counter-clockwise, holes clockwise; one region per outer ring.
  RegionMesh mesh;
  std::vector<std::vector<int>> index_rings;
  for (size_t r = 0; r < rings.size(); ++r) {
    auto ring = rings[r];
    const bool ccw = ring_area2(ring) > 0;
    // True for a clockwise outer ring and for a counter-clockwise hole, the two cases with the
    // wrong winding.
    if (ccw == hole[r]) std::reverse(ring.begin(), ring.end());
    std::vector<int> indices;
    for (const PointI& p : ring) {
      indices.push_back(static_cast<int>(mesh.points.size()));
      mesh.points.push_back(p);
    }
    index_rings.push_back(std::move(indices));
  }
  for (size_t r = 0; r < rings.size(); ++r) {
    if (hole[r]) continue;
    std::vector<std::vector<int>> holes;
    // check_simple has ruled out touching outlines, so a hole's first point lies on no edge of the
    // outer ring, as ring_contains requires.
    for (size_t h = 0; h < rings.size(); ++h)
      if (hole[h] && ring_contains(rings[r], PointF{static_cast<double>(rings[h][0].x), static_cast<double>(rings[h][0].z)}))
        holes.push_back(index_rings[h]);
    triangulate_region(mesh, index_rings[r], holes);
  }
  make_delaunay(mesh);
  add_interior_points(mesh, report.interior_points);

  if (static_cast<int>(mesh.points.size()) != design.vertices || static_cast<int>(mesh.triangles.size()) != design.faces)
    throw std::runtime_error(design.name + ": the counts came out wrong");
  report.worst_quality = 1;
  for (const Triangle& t : mesh.triangles) {
    const double q = triangle_quality(mesh, t);
    report.worst_quality = std::min(report.worst_quality, q);
    if (q < 0.1) ++report.slivers;
  }
  return mesh;
}

}  // namespace objects
