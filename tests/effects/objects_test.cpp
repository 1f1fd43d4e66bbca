// The sine table's rule, the turn rule with its rounding and mirroring, and the projection.
#include <gtest/gtest.h>

#include <array>

#include "effects/objects.h"
#include "effects/state.h"
#include "plain_buffers.h"

namespace {

using effects::SINE_TABLE;
using effects::state;

// Pins the integer arithmetic that takes a vertex from the object to a screen point. Angles count
// 512 to the turn and pick a sine and cosine, the rotations rework the shared work_x, work_y and
// work_z arrays in place, and the projection reads those arrays and writes projected. Expected
// values are exact, since truncation, flooring and 16-bit wrapping differ from stage to stage.
TEST(SineTable, FollowsTruncationAndLimitRule) {
  struct Case {
    int index;
    int16_t value;
  };
  // Entry 320 is -23170, not -23171, because fractions are cut toward zero; the peaks at 128 and
  // 384 are limited to 32767 and -32767.
  const Case cases[] = {{0, 0},        {1, 402},    {64, 23170},  {128, 32767}, {256, 0},
                        {384, -32767}, {511, -402}, {512, 0},     {640, 32767}, {320, -23170}};
  for (const Case& c : cases) EXPECT_EQ(SINE_TABLE[c.index], c.value) << "entry " << c.index;
  // The table runs a quarter turn past 511, so an index from 0 to 511 can be moved on by 128
  // without wrapping.
  for (int i = 0; i <= 128; ++i) EXPECT_EQ(SINE_TABLE[512 + i], SINE_TABLE[i]) << i;
}

TEST(SineTable, AngleUsesOnlyNineBits) {
  effects::reset_state();
  effects::load_rotation_angle(64);
  const int16_t s = state().cur_sin, c = state().cur_cos;
  effects::load_rotation_angle(512 + 64);
  EXPECT_EQ(state().cur_sin, s);
  EXPECT_EQ(state().cur_cos, c);
  effects::load_rotation_angle(-448);  // -448 AND 511 = 64
  EXPECT_EQ(state().cur_sin, s);
}

class TurnRule : public PlainBuffers {};

TEST_F(TurnRule, TableOfSteps) {
  struct Case {
    const char* name;
    void (*rotate)(int16_t);
    int16_t angle;
    std::array<int16_t, 3> in, out;
  };
  // A step also exchanges its two axes: for z, new x = floor(y cos) - floor(x sin) and new y =
  // floor(x cos) + floor(y sin), with products shifted down 15 bits. At angle 0 the cosine is
  // 32767, so x = 10 becomes y = 9 while y = -5 floors to x = -5. At 64, x = -100 floors to -71,
  // giving x = 71 and y = -71.
  const Case cases[] = {
      {"x 256 positive z", effects::rotate_x, 256, {7, 0, 53}, {7, -53, 0}},
      {"x 256 negative z", effects::rotate_x, 256, {7, 0, -118}, {7, 117, 0}},
      {"z 0 exchanges", effects::rotate_z, 0, {10, -5, 3}, {-5, 9, 3}},
      {"y 0 exchanges x and z", effects::rotate_y, 0, {10, 4, -5}, {-5, 4, 9}},
      {"z 256 negates and mirrors", effects::rotate_z, 256, {10, -5, 0}, {4, -10, 0}},
      {"z 64 floors each product", effects::rotate_z, 64, {-100, 0, 0}, {71, -71, 0}},
      {"z 64 positive", effects::rotate_z, 64, {100, 0, 0}, {-70, 70, 0}},
      {"sum wraps to 16 bits", effects::rotate_z, 64, {32767, 32767, 0}, {0, -19198, 0}},
      {"angle 768 is 256", effects::rotate_x, 768, {7, 0, 53}, {7, -53, 0}},
  };
  const int16_t vertex[3] = {0, 0, 0};
  for (const Case& c : cases) {
    state().object.vertex_count = 1;
    state().object.vertices = vertex;
    state().work_x[0] = c.in[0];
    state().work_y[0] = c.in[1];
    state().work_z[0] = c.in[2];
    c.rotate(c.angle);
    EXPECT_EQ((std::array<int16_t, 3>{state().work_x[0], state().work_y[0], state().work_z[0]}),
              c.out)
        << c.name;
  }
}

TEST_F(TurnRule, StepsOnlyTheCurrentVertexCount) {
  // Vertices are packed as x, y, z triples. The third is beyond the count of two, so its 55 must
  // not replace the 99 placed in work_z.
  const int16_t vertices[] = {1, 0, 53, 2, 0, 54, 3, 0, 55};
  state().object.vertex_count = 2;
  state().object.vertices = vertices;
  state().work_z[2] = 99;
  effects::load_object();
  effects::rotate_x(256);
  EXPECT_EQ(state().work_y[1], -54);
  EXPECT_EQ(state().work_z[2], 99);
}

class Projection : public PlainBuffers {
 protected:
  // Sets only the vertex and the count; distance, scale and centre must already be in the object.
  effects::Point project(int16_t x, int16_t y, int16_t z) {
    state().object.vertex_count = 1;
    state().work_x[0] = x;
    state().work_y[0] = y;
    state().work_z[0] = z;
    effects::project_vertices();
    return state().projected[0];
  }
};

TEST_F(Projection, TruncatesTowardZeroAndWraps) {
  struct Case {
    int16_t x, y, z, distance, scale, centre_x, centre_y;
    int16_t px, py;
  };
  // Each coordinate is value * scale / (z + distance) + centre. First row: -139 * 240 / 300 =
  // -111.2, cut to -111, plus 160 gives 49. Last row: 32000 * 1 / 1 + 1000 = 33000, which wraps to
  // -32536.
  const Case cases[] = {
      {-139, 0, 0, 300, 240, 160, 100, 49, 100},       // -111.2 -> -111
      {139, 0, 0, 300, 240, 160, 100, 271, 100},       // 111.2 -> 111
      {0, -53, 0, 300, 240, 160, 100, 160, 58},        // -42.4 -> -42
      {10, 10, 700, 300, 200, 0, 0, 2, 2},             // larger z is farther
      {32000, 0, -299, 300, 1, 1000, 0, -32536, 0},    // the sum wraps to 16 bits
  };
  for (const Case& c : cases) {
    state().object.distance = c.distance;
    state().object.scale = c.scale;
    state().object.centre_x = c.centre_x;
    state().object.centre_y = c.centre_y;
    const effects::Point p = project(c.x, c.y, c.z);
    EXPECT_EQ(p.x, c.px) << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(p.y, c.py) << c.x << "," << c.y << "," << c.z;
  }
}

TEST_F(Projection, UnprojectableVerticesGoFarOffScreen) {
  struct Case {
    const char* name;
    int16_t x, z, distance, scale;
  };
  // The divisor itself is a 16-bit sum: 200 + 32700 = 32900 wraps to -32636 and counts as
  // negative. In the quotient cases the divisor is 1, so 30000 * 240 is far out of range; y would
  // fit at 1200, yet both coordinates get the marker.
  const Case cases[] = {
      {"divisor 0", 10, -300, 300, 240},
      {"divisor negative", 10, -301, 300, 240},
      {"divisor wraps negative", 10, 200, 32700, 240},
      {"quotient above 16 bits", 30000, -299, 300, 240},
      {"quotient below 16 bits", -30000, -299, 300, 240},
  };
  for (const Case& c : cases) {
    state().object.distance = c.distance;
    state().object.scale = c.scale;
    state().object.centre_x = 160;
    state().object.centre_y = 100;
    const effects::Point p = project(c.x, 5, c.z);
    EXPECT_EQ(p.x, effects::UNPROJECTABLE) << c.name;
    EXPECT_EQ(p.y, effects::UNPROJECTABLE) << c.name;
  }
}

}  // namespace
