/*
 * Takes an object from its stored vertices to screen points in the shared state. set_object
 * selects the object and its placement, load_object copies its vertices into the work arrays, the
 * rotate calls turn those in place, and project_vertices writes the points that draw_object fills.
 * Each turn works on the previous one's result, so their order matters. Reloading before a new set
 * of turns keeps rounding losses from building up.
 */
#include "effects/objects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "assets/objects.h"
#include "effects/arith.h"
#include "effects/state.h"

namespace effects {

namespace {

// The peak at i = 128 is 32768, one more than int16_t holds, so the clamp has to come before the
// cast.
std::array<int16_t, 641> make_sine_table() {
  std::array<int16_t, 641> table{};
  for (int i = 0; i < 641; ++i) {
    const double v = std::trunc(32768.0 * std::sin(2.0 * std::numbers::pi * i / 512.0));
    table[i] = static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0));
  }
  return table;
}

// One turn step over the pair (P, Q) of the first vertex_count work vertices:
//   Q' = (P c >> 15) + (Q s >> 15),  P' = (Q c >> 15) - (P s >> 15),
// each product shifted on its own, the sum and difference wrapping to 16 bits.
void turn(int16_t* p_values, int16_t* q_values, int16_t angle) {
  load_rotation_angle(angle);
  const int16_t s = state().cur_sin;
  const int16_t c = state().cur_cos;
  const int n = state().object.vertex_count;
  for (int i = 0; i < n; ++i) {
    // Both old values are read first because each result needs both. At angle 0 (sine 0, cosine
    // 32767) the pair (100, 40) becomes (39, 99): the axes swap and flooring takes 1 from each.
    const int16_t p = p_values[i];
    const int16_t q = q_values[i];
    q_values[i] = signed16(mul_sar(p, c, 15) + mul_sar(q, s, 15));
    p_values[i] = signed16(mul_sar(q, c, 15) - mul_sar(p, s, 15));
  }
}

}  // namespace

const std::array<int16_t, 641> SINE_TABLE = make_sine_table();

void set_object(const assets::VectorObject& object, int16_t scale, int16_t centre_x,
                int16_t centre_y, int16_t distance) {
  ObjectParams& o = state().object;
  // Only the pointers are kept, so draw_object's sort reorders the object's own face table.
  o.vertex_count = object.vertex_count;
  o.vertices = object.vertices;
  o.face_count = object.face_count;
  o.faces = object.faces;
  o.scale = scale;
  o.centre_x = centre_x;
  o.centre_y = centre_y;
  o.distance = distance;
}

void load_object() {
  State& s = state();
  const int16_t* v = s.object.vertices;
  for (int i = 0; i < s.object.vertex_count; ++i, v += 3) {
    s.work_x[i] = v[0];
    s.work_y[i] = v[1];
    s.work_z[i] = v[2];
  }
}

void load_rotation_angle(int16_t angle) {
  const int a = angle & 511;
  state().cur_sin = SINE_TABLE[a];
  state().cur_cos = SINE_TABLE[a + 128];
}

void rotate_z(int16_t angle) { turn(state().work_x.data(), state().work_y.data(), angle); }
void rotate_x(int16_t angle) { turn(state().work_y.data(), state().work_z.data(), angle); }
void rotate_y(int16_t angle) { turn(state().work_x.data(), state().work_z.data(), angle); }

void project_vertices() {
  State& s = state();
  const ObjectParams& o = s.object;
  for (int i = 0; i < o.vertex_count; ++i) {
    const int16_t d = signed16(s.work_z[i] + o.distance);
    Point& point = s.projected[i];
    // This also keeps zero out of the divisions below.
    if (d <= 0) {
      point = {UNPROJECTABLE, UNPROJECTABLE};
      continue;
    }
    const int32_t qy = trunc_div(static_cast<int32_t>(s.work_y[i]) * o.scale, d);
    const int32_t qx = trunc_div(static_cast<int32_t>(s.work_x[i]) * o.scale, d);
    // Tested before the narrowing: a quotient of 65600 would otherwise wrap to 64 and land on the
    // screen.
    if (!fits16(qy) || !fits16(qx)) {
      point = {UNPROJECTABLE, UNPROJECTABLE};
      continue;
    }
    point.y = signed16(qy + o.centre_y);
    point.x = signed16(qx + o.centre_x);
  }
}

}  // namespace effects
