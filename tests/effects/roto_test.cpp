// The rotozoomer's tables, its sampling of the centre texel, shear and the window variant.
#include <gtest/gtest.h>

#include "effects/roto.h"
#include "effects/state.h"
#include "plain_buffers.h"

namespace {

using effects::state;

TEST(RotoTable, RoundsToNearest) {
  struct Case {
    int angle;
    int16_t s, c, c12, ns12;
  };
  // The row factors carry 1.2 and are rounded on their own: at angle 1, 307.2 * sin is about 7.54,
  // giving -8, whereas 1.2 times the rounded 6 would give -7.
  const Case cases[] = {
      {0, 0, 256, 307, 0},      {64, 256, 0, 0, -307},   {128, 0, -256, -307, 0},
      {192, -256, 0, 0, 307},   {32, 181, 181, 217, -217}, {1, 6, 256, 307, -8},
  };
  for (const Case& c : cases) {
    const effects::RotoAngle a = effects::load_roto_angle(static_cast<int16_t>(c.angle));
    EXPECT_EQ(a.s, c.s) << c.angle;
    EXPECT_EQ(a.c, c.c) << c.angle;
    EXPECT_EQ(a.c12, c.c12) << c.angle;
    EXPECT_EQ(a.ns12, c.ns12) << c.angle;
  }
}

class Rotozoom : public PlainBuffers {
 protected:
  // Adjacent texels differ by 7 or 8 across and 13 down, modulo 256, so sampling a neighbour gives
  // another colour.
  void SetUp() override {
    PlainBuffers::SetUp();
    for (int v = 0; v < 256; ++v)
      for (int u = 0; u < 256; ++u) texel(u, v) = static_cast<uint8_t>(u * 7 + v * 13 + (u >> 3));
  }
  void set(int16_t angle, int16_t zoom, int16_t centre, int16_t shear = 0) {
    state().roto.angle = angle;
    state().roto.zoom = zoom;
    state().roto.centre = centre;
    state().roto.shear = shear;
  }
};

TEST_F(Rotozoom, FullScreenSamplesAtTheStatedTexels) {
  struct Case {
    const char* name;
    int16_t angle, zoom;
    int y;
    int (*u_of_x)(int x);
    int v;
  };
  // The centre 0x7800 is texel 120 and falls on pixel 159,100. One row down adds 307 / 256, about
  // 1.2 texels, and lands in texel 121.
  const Case cases[] = {
      {"one texel a column", 0, 256, 100, [](int x) { return 120 + x - 159; }, 120},
      {"rows step 1.2 texels", 0, 256, 101, [](int x) { return 120 + x - 159; }, 121},
      {"negative zoom turns half a turn", 0, -256, 100, [](int x) { return 279 - x; }, 120},
      {"angle 128 is a half turn", 128, 256, 100, [](int x) { return 279 - x; }, 120},
  };
  for (const Case& c : cases) {
    set(c.angle, c.zoom, 0x7800);
    effects::draw_roto_full();
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(screen_at(x, c.y), texel(c.u_of_x(x) & 255, c.v)) << c.name << " x " << x;
  }
}

TEST_F(Rotozoom, ZoomZeroShowsOneTexel) {
  set(37, 0, 0x5A80);
  // With zoom 0 all steps are 0, so every pixel samples the centre, 0x5A80, whose high byte is the
  // texel.
  effects::draw_roto_full();
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(screen[i], texel(0x5A, 0x5A)) << i;
}

TEST_F(Rotozoom, AnglesAreEightBit) {
  set(236, 150, 0x7800);
  effects::draw_roto_full();
  // A copy is needed because the next draws overwrite the screen. Both -20 and 492 leave 236 in
  // their low eight bits.
  const std::vector<uint8_t> reference(screen.begin(), screen.begin() + 64000);
  for (int16_t same : {int16_t{-20}, int16_t{236 + 256}}) {
    set(same, 150, 0x7800);
    effects::draw_roto_full();
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), screen.begin())) << same;
  }
}

TEST_F(Rotozoom, ShearGrowsTheColumnStepRowByRow) {
  // Pixel (x, y) samples u = u0 + (x + 1)(du_dx + y shear) + y du_dy, v = v0 + (x + 1) dv_dx
  // + y dv_dy, everything wrapping at 16 bits.
  const int16_t angle = 20, zoom = 180, centre = 0x6000, shear = 3;
  set(angle, zoom, centre, shear);
  effects::draw_roto_full();
  const effects::RotoAngle a = effects::load_roto_angle(angle);
  // The shifts floor negative products: at angle 20 the row step of u is -145 * 180 = -26100,
  // which becomes -102, where a division would give -101.
  const int du_dx = (a.c * zoom) >> 8, dv_dx = (a.s * zoom) >> 8;
  const int du_dy = (a.ns12 * zoom) >> 8, dv_dy = (a.c12 * zoom) >> 8;
  const int u0 = centre - 160 * du_dx - 100 * du_dy;
  const int v0 = centre - 160 * dv_dx - 100 * dv_dy;
  for (int y : {0, 1, 57, 199}) {
    for (int x : {0, 1, 158, 159, 319}) {
      // Shear widens only the u step: from 158 in row 0 to 158 + 199 * 3 = 755 in row 199.
      const int u = (u0 + (x + 1) * (du_dx + y * shear) + y * du_dy) & 0xFFFF;
      const int v = (v0 + (x + 1) * dv_dx + y * dv_dy) & 0xFFFF;
      EXPECT_EQ(screen_at(x, y), texel(u >> 8, v >> 8)) << x << "," << y;
    }
  }
}

TEST_F(Rotozoom, WindowLeavesTheRightColumnsAndShearAlone) {
  std::fill(screen.begin(), screen.end(), 77);
  set(0, 256, 0x7D00, 5);  // shear does not apply to the window
  effects::roto_window_frame();
  // In the window the centre falls on pixel 127,128 instead of 159,100. Applied shear would make
  // the step in this row 256 + 128 * 5 = 896 instead of one texel.
  EXPECT_EQ(screen_at(127, 128), texel(125, 125));
  // The window is 266 columns wide, more than the texture, so u wraps: column 0 samples texel 254
  // and column 265 texel 7.
  for (int x = 0; x < 266; ++x) ASSERT_EQ(screen_at(x, 128), texel((125 + x - 127) & 255, 125));
  for (int y = 0; y < 200; ++y)
    for (int x = 266; x < 320; ++x) ASSERT_EQ(screen_at(x, y), 77) << x << "," << y;
}

}  // namespace
