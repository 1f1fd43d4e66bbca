#include "tools/objects/solid.h"

#include <stdexcept>

namespace objects {
namespace {

constexpr int LOW = 0, HIGH = 1;
// Per axis (x, y, z): the cube's two face coordinates and how far the face points stand out.
constexpr int CUBE[3][2] = {{-33, 35}, {24, 92}, {-33, 35}};
constexpr int FACE_LIFT = 33;
// How far each edge point lies beyond its edge's middle, along both faces' outward directions.
constexpr int EDGE_LIFT = 33;
// The edge along z at the low x side and the high y side carries the spike.
constexpr std::array<int16_t, 3> SPIKE = {-260, 259, 4};

int middle(int axis) { return (CUBE[axis][LOW] + CUBE[axis][HIGH]) / 2; }

int corner_index(int sx, int sy, int sz) { return sx * 4 + sy * 2 + sz; }
int face_index(int axis, int side) { return 8 + axis * 2 + side; }
// An edge runs along `axis`; (side_u, side_v) are its sides on the other two axes in x, y, z order.
int edge_index(int axis, int side_u, int side_v) { return 14 + axis * 4 + side_u * 2 + side_v; }

using Vec = std::array<long, 3>;

Vec sub(const std::array<int16_t, 3>& a, const std::array<int16_t, 3>& b) {
  return {long{a[0]} - b[0], long{a[1]} - b[1], long{a[2]} - b[2]};
}

Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

long dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

Solid build_solid() {
  Solid solid;
  solid.vertices.resize(26);
  for (int sx = 0; sx < 2; ++sx)
    for (int sy = 0; sy < 2; ++sy)
      for (int sz = 0; sz < 2; ++sz)
        solid.vertices[corner_index(sx, sy, sz)] = {static_cast<int16_t>(CUBE[0][sx]), static_cast<int16_t>(CUBE[1][sy]),
                                                   static_cast<int16_t>(CUBE[2][sz])};
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      std::array<int16_t, 3> p = {static_cast<int16_t>(middle(0)), static_cast<int16_t>(middle(1)),
                                  static_cast<int16_t>(middle(2))};
      p[axis] = static_cast<int16_t>(CUBE[axis][side] + (side == HIGH ? FACE_LIFT : -FACE_LIFT));
      solid.vertices[face_index(axis, side)] = p;
    }
  for (int axis = 0; axis < 3; ++axis) {
    const int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
    for (int su = 0; su < 2; ++su)
      for (int sv = 0; sv < 2; ++sv) {
        std::array<int16_t, 3> p{};
        p[axis] = static_cast<int16_t>(middle(axis));
        p[u] = static_cast<int16_t>(CUBE[u][su] + (su == HIGH ? EDGE_LIFT : -EDGE_LIFT));
        p[v] = static_cast<int16_t>(CUBE[v][sv] + (sv == HIGH ? EDGE_LIFT : -EDGE_LIFT));
        solid.vertices[edge_index(axis, su, sv)] = p;
      }
  }
  solid.vertices[edge_index(2, LOW, HIGH)] = SPIKE;

  const std::array<int16_t, 3> centre = {static_cast<int16_t>(middle(0)), static_cast<int16_t>(middle(1)),
                                         static_cast<int16_t>(middle(2))};
  for (int axis = 0; axis < 3; ++axis) {
    const int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
    for (int side = 0; side < 2; ++side) {
      // The rim: corners at (u, v) sides (0,0), (1,0), (1,1), (0,1), with the edge points between.
      const int cu[4] = {0, 1, 1, 0}, cv[4] = {0, 0, 1, 1};
      std::array<int, 8> rim{};
      for (int k = 0; k < 4; ++k) {
        int s[3];
        s[axis] = side;
        s[u] = cu[k];
        s[v] = cv[k];
        rim[2 * k] = corner_index(s[0], s[1], s[2]);
        const int nu = cu[(k + 1) % 4], nv = cv[(k + 1) % 4];
        // The edge from this corner to the next runs along u when v stays, along v when u stays.
        int e[3];
        e[axis] = side;
        if (cv[k] == nv) {
          e[v] = nv;
          const int a = axis < v ? axis : v, b = axis < v ? v : axis;
          rim[2 * k + 1] = edge_index(u, e[a], e[b]);
        } else {
          e[u] = nu;
          const int a = axis < u ? axis : u, b = axis < u ? u : axis;
          rim[2 * k + 1] = edge_index(v, e[a], e[b]);
        }
      }
      const int f = face_index(axis, side);
      const auto& fp = solid.vertices[f];
      const Vec n = cross(sub(solid.vertices[rim[0]], fp), sub(solid.vertices[rim[1]], fp));
      const bool outward = dot(n, sub(fp, centre)) > 0;
      for (int k = 0; k < 8; ++k) {
        const int a = rim[k], b = rim[(k + 1) % 8];
        solid.faces.push_back(outward ? std::array<uint16_t, 3>{static_cast<uint16_t>(f), static_cast<uint16_t>(a), static_cast<uint16_t>(b)}
                                      : std::array<uint16_t, 3>{static_cast<uint16_t>(f), static_cast<uint16_t>(b), static_cast<uint16_t>(a)});
      }
    }
  }
  if (solid.faces.size() != 48) throw std::logic_error("the solid has the wrong number of faces");
  return solid;
}

}  // namespace objects
