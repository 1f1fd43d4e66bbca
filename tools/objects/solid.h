// The spiky solid: a cube of edge 68 (x and z from -33 to 35, y from 24 to 92) with a point
// standing out over the centre of each face and one beyond the middle of each edge; one edge point
// is drawn far out into a long thin spike. Each cube face becomes a fan of eight triangles around
// its face point, its rim running corner, edge point, corner, ...; so every edge of the surface is
// shared by exactly two triangles and the solid is closed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace objects {

struct Solid {
  std::vector<std::array<int16_t, 3>> vertices;  // x, y, z
  std::vector<std::array<uint16_t, 3>> faces;    // counter-clockwise seen from outside
};

Solid build_solid();

}  // namespace objects
