// The stored vector objects: counts and exact ranges, the face records, and the shape rules the
// scenes depend on (flat lettering tiled by triangles without gaps or overlaps; a closed solid).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/objects.h"

namespace {

using assets::VectorObject;

struct Expected {
  const char* name;
  const VectorObject* object;
  int vertices, faces;
  int x_min, x_max, y_min, y_max, z_min, z_max;
  int letter_shapes;  // closed outlines round the lettering's filled shapes (0: the solid)
  int holes;          // and round the holes in them
};

const Expected EXPECTED[] = {
    {"WORD_OBJECT_1", &assets::WORD_OBJECT_1, 99, 95, -139, 118, 0, 0, -118, 81, 3, 1},
    {"WORD_OBJECT_2", &assets::WORD_OBJECT_2, 340, 336, -161, 169, 0, 0, -78, 95, 5, 1},
    {"WORD_OBJECT_3", &assets::WORD_OBJECT_3, 638, 632, -133, 191, 0, 0, -125, 56, 7, 1},
    {"WORD_OBJECT_4", &assets::WORD_OBJECT_4, 265, 249, -206, 216, 0, 0, -133, 90, 9, 1},
    {"SOLID_OBJECT", &assets::SOLID_OBJECT, 26, 48, -260, 68, -9, 259, -66, 68, 0, 0},
};

struct P {
  int64_t x, y, z;
};

P vertex(const VectorObject& o, int i) { return {o.vertices[3 * i], o.vertices[3 * i + 1], o.vertices[3 * i + 2]}; }

std::array<int, 3> corners(const VectorObject& o, int f) {
  return {o.faces[5 * f], o.faces[5 * f + 1], o.faces[5 * f + 2]};
}

// Twice the signed area in the plane of the lettering (x to the right, z up).
int64_t area2(P a, P b, P c) { return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x); }

// Two counter-clockwise triangles overlap in their interiors unless some edge of one has the
// whole other triangle on or beyond its outer side.
bool interiors_overlap(const std::array<P, 3>& s, const std::array<P, 3>& t) {
  auto separated_by = [](const std::array<P, 3>& a, const std::array<P, 3>& b) {
    for (int e = 0; e < 3; ++e) {
      bool all_outside = true;
      for (const P& p : b) all_outside = all_outside && area2(a[e], a[(e + 1) % 3], p) <= 0;
      if (all_outside) return true;
    }
    return false;
  };
  return !separated_by(s, t) && !separated_by(t, s);
}

class ObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { assets::reset_object_faces(); }
};

TEST_F(ObjectsTest, CountsAndExactRanges) {
  for (const Expected& e : EXPECTED) {
    SCOPED_TRACE(e.name);
    const VectorObject& o = *e.object;
    ASSERT_EQ(o.vertex_count, e.vertices);
    ASSERT_EQ(o.face_count, e.faces);
    std::array<int, 3> lo{INT32_MAX, INT32_MAX, INT32_MAX}, hi{INT32_MIN, INT32_MIN, INT32_MIN};
    for (int i = 0; i < o.vertex_count; ++i)
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], int{o.vertices[3 * i + k]});
        hi[k] = std::max(hi[k], int{o.vertices[3 * i + k]});
      }
    EXPECT_EQ(lo, (std::array<int, 3>{e.x_min, e.y_min, e.z_min}));
    EXPECT_EQ(hi, (std::array<int, 3>{e.x_max, e.y_max, e.z_max}));
  }
}

TEST_F(ObjectsTest, FaceRecordsHoldDistinctVerticesDepthZeroAndSpareEight) {
  for (const Expected& e : EXPECTED) {
    SCOPED_TRACE(e.name);
    const VectorObject& o = *e.object;
    std::vector<bool> used(o.vertex_count, false);
    for (int f = 0; f < o.face_count; ++f) {
      const auto [a, b, c] = corners(o, f);
      ASSERT_LT(a, o.vertex_count);
      ASSERT_LT(b, o.vertex_count);
      ASSERT_LT(c, o.vertex_count);
      EXPECT_TRUE(a != b && b != c && a != c) << "face " << f;
      EXPECT_EQ(o.faces[5 * f + 3], 0) << "face " << f;
      EXPECT_EQ(o.faces[5 * f + 4], 8) << "face " << f;
      used[a] = used[b] = used[c] = true;
    }
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << "vertices no face uses";
  }
}

TEST_F(ObjectsTest, ResetPutsBackTheStoredFaceTables) {
  for (const Expected& e : EXPECTED) {
    SCOPED_TRACE(e.name);
    VectorObject& o = *const_cast<VectorObject*>(e.object);
    const std::vector<uint16_t> stored(o.faces, o.faces + 5 * o.face_count);
    // What a frame of sorting does: depths written and records exchanged.
    o.faces[3] = 0x1234;
    std::swap_ranges(o.faces, o.faces + 5, o.faces + 5 * (o.face_count - 1));
    assets::reset_object_faces();
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), o.faces));
  }
}

// The lettering: triangles of one turning sense, none of zero area, no two overlapping, every
// inner edge shared by two triangles from opposite sides; the unshared edges run round the
// letters' outlines in closed loops: counter-clockwise round each letter shape (an i and its dot
// are two), clockwise round each hole.
TEST_F(ObjectsTest, LetteringIsTiledByTrianglesWithoutGapsOrOverlaps) {
  for (const Expected& e : EXPECTED) {
    if (e.letter_shapes == 0) continue;
    SCOPED_TRACE(e.name);
    const VectorObject& o = *e.object;
    std::vector<std::array<P, 3>> tris;
    std::map<std::pair<int, int>, int> directed;
    for (int f = 0; f < o.face_count; ++f) {
      const auto [a, b, c] = corners(o, f);
      std::array<P, 3> t{vertex(o, a), vertex(o, b), vertex(o, c)};
      const int64_t area = area2(t[0], t[1], t[2]);
      ASSERT_NE(area, 0) << "face " << f << " is flat";
      ASSERT_GT(area, 0) << "face " << f << " turns the other way";
      tris.push_back(t);
      for (auto [u, v] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) ++directed[{u, v}];
    }
    for (size_t i = 0; i < tris.size(); ++i)
      for (size_t j = i + 1; j < tris.size(); ++j)
        ASSERT_FALSE(interiors_overlap(tris[i], tris[j])) << "faces " << i << " and " << j << " overlap";

    std::map<int, int> next_on_outline;
    for (const auto& [edge, count] : directed) {
      ASSERT_EQ(count, 1) << "edge " << edge.first << "-" << edge.second << " used twice the same way";
      if (directed.count({edge.second, edge.first}) == 0) {
        ASSERT_EQ(next_on_outline.count(edge.first), 0u) << "outline branches at vertex " << edge.first;
        next_on_outline[edge.first] = edge.second;
      }
    }
    int shapes = 0, holes = 0;
    std::set<int> seen;
    for (const auto& [start, ignored] : next_on_outline) {
      if (seen.count(start) != 0) continue;
      int64_t area = 0;
      for (int v = start; seen.insert(v).second;) {
        ASSERT_EQ(next_on_outline.count(v), 1u) << "outline breaks off at vertex " << v;
        const int w = next_on_outline[v];
        area += vertex(o, v).x * vertex(o, w).z - vertex(o, w).x * vertex(o, v).z;
        v = w;
      }
      ++(area > 0 ? shapes : holes);
    }
    EXPECT_EQ(shapes, e.letter_shapes);
    EXPECT_EQ(holes, e.holes);
  }
}

TEST_F(ObjectsTest, SolidIsAClosedSpikyCube) {
  const VectorObject& o = assets::SOLID_OBJECT;
  std::set<std::array<int64_t, 3>> points;
  for (int i = 0; i < o.vertex_count; ++i) points.insert({vertex(o, i).x, vertex(o, i).y, vertex(o, i).z});
  ASSERT_EQ(points.size(), 26u) << "two vertices coincide";
  for (int64_t x : {-33, 35})
    for (int64_t y : {24, 92})
      for (int64_t z : {-33, 35}) EXPECT_EQ(points.count({x, y, z}), 1u) << "corner " << x << "," << y << "," << z;
  EXPECT_EQ(points.count({-260, 259, 4}), 1u) << "the spike";

  // Closed: each edge is met once in each direction, so every edge joins exactly two faces.
  std::map<std::pair<int, int>, int> directed;
  for (int f = 0; f < o.face_count; ++f) {
    const auto [a, b, c] = corners(o, f);
    for (auto [u, v] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) ++directed[{u, v}];
  }
  for (const auto& [edge, count] : directed) {
    EXPECT_EQ(count, 1);
    EXPECT_EQ(directed.count({edge.second, edge.first}), 1u) << "open edge " << edge.first << "-" << edge.second;
  }
  EXPECT_EQ(o.vertex_count - static_cast<int>(directed.size()) / 2 + o.face_count, 2) << "not one closed surface";

  // Every face seen from the cube's centre turns the same way: the surface wraps the centre once
  // without folding over itself.
  const P centre{1, 58, 1};
  for (int f = 0; f < o.face_count; ++f) {
    const auto [a, b, c] = corners(o, f);
    const P p = vertex(o, a), q = vertex(o, b), r = vertex(o, c);
    const int64_t ux = p.x - centre.x, uy = p.y - centre.y, uz = p.z - centre.z;
    const int64_t vx = q.x - centre.x, vy = q.y - centre.y, vz = q.z - centre.z;
    const int64_t wx = r.x - centre.x, wy = r.y - centre.y, wz = r.z - centre.z;
    const int64_t volume = ux * (vy * wz - vz * wy) - uy * (vx * wz - vz * wx) + uz * (vx * wy - vy * wx);
    EXPECT_GT(volume, 0) << "face " << f;
  }
}

// Six points stand out over the face centres: on the line through the cube's centre and each
// face centre, outside the cube; twelve more lie beyond the edge midpoints.
TEST_F(ObjectsTest, SolidPointsStandOutOverFacesAndEdges) {
  const VectorObject& o = assets::SOLID_OBJECT;
  const std::array<std::array<int64_t, 2>, 3> cube{{{-33, 35}, {24, 92}, {-33, 35}}};
  int face_points = 0, edge_points = 0;
  for (int i = 0; i < o.vertex_count; ++i) {
    const std::array<int64_t, 3> v{vertex(o, i).x, vertex(o, i).y, vertex(o, i).z};
    int outside = 0, centred = 0;
    for (int k = 0; k < 3; ++k) {
      outside += v[k] < cube[k][0] || v[k] > cube[k][1];
      centred += v[k] == (cube[k][0] + cube[k][1]) / 2;
    }
    if (outside == 1 && centred == 2) ++face_points;
    if (outside == 2) ++edge_points;
  }
  EXPECT_EQ(face_points, 6);
  EXPECT_EQ(edge_points, 12);
}

}  // namespace
