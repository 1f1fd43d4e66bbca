// Triangulation of lettering regions on integer points: ear clipping (holes joined to their outer
// contour by a bridge), then edge flips until every edge that is not part of an outline meets the
// empty-circle rule (a constrained Delaunay triangulation, which avoids needless slivers), and
// interior points added where the triangles are worst.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "tools/objects/geometry.h"

namespace objects {

struct Triangle {
  int a = 0, b = 0, c = 0;  // counter-clockwise, z up
};

struct RegionMesh {
  std::vector<PointI> points;
  std::vector<Triangle> triangles;
  std::set<std::pair<int, int>> outline_edges;  // (smaller index, larger index)
};

// Triangulates one outer ring (counter-clockwise) with its holes (clockwise), given as indices into
// mesh.points, appending the triangles to mesh.triangles and the rings' edges to outline_edges.
void triangulate_region(RegionMesh& mesh, const std::vector<int>& outer,
                        const std::vector<std::vector<int>>& holes);

// Flips edges until no edge off the outlines has a point inside its neighbours' circumcircle.
void make_delaunay(RegionMesh& mesh);

// Adds `count` interior points, each into the triangle with the largest circumcircle (at its
// circumcentre when that lies inside the region, else at its centroid), keeping the mesh Delaunay.
void add_interior_points(RegionMesh& mesh, int count);

// 4 * sqrt(3) * area / (sum of squared sides): 1 for an equilateral triangle, 0 for a flat one.
double triangle_quality(const RegionMesh& mesh, const Triangle& t);

}  // namespace objects
