#include "effects/roto.h"

#include <cmath>
#include <numbers>

#include "effects/arith.h"
#include "effects/state.h"

namespace effects {

namespace {

std::array<std::array<int16_t, 256>, 4> make_roto_table() {
  std::array<std::array<int16_t, 256>, 4> t{};
  for (int a = 0; a < 256; ++a) {
    const double turn = 2.0 * std::numbers::pi * a / 256.0;
    t[0][a] = static_cast<int16_t>(std::lround(256.0 * std::sin(turn)));
    t[1][a] = static_cast<int16_t>(std::lround(256.0 * std::cos(turn)));
    t[2][a] = static_cast<int16_t>(std::lround(307.2 * std::cos(turn)));
    t[3][a] = static_cast<int16_t>(std::lround(-307.2 * std::sin(turn)));
  }
  return t;
}

// The four steps and the first row's start from the angle and zoom; (kx, ky) is the screen
// point one column right of where texel `centre` lands.
void set_up(int16_t kx, int16_t ky) {
  RotoState& r = state().roto;
  const RotoAngle a = load_roto_angle(r.angle);
  r.du_dx = mul_sar(a.c, r.zoom, 8);
  r.dv_dx = mul_sar(a.s, r.zoom, 8);
  r.du_dy = mul_sar(a.ns12, r.zoom, 8);
  r.dv_dy = mul_sar(a.c12, r.zoom, 8);
  r.u_row = signed16(r.centre - signed16(kx * r.du_dx) - signed16(ky * r.du_dy));
  r.v_row = signed16(r.centre - signed16(kx * r.dv_dx) - signed16(ky * r.dv_dy));
}

// u and v advance before each texel is read; the texel index is v's high byte then u's. The
// 16-bit coordinates ride in the top halves of 32-bit registers, where the carries out of bit 15
// fall off exactly as in a 16-bit register.
template <int WIDTH, bool SHEAR>
void walk() {
  RotoState& r = state().roto;
  const uint8_t* texture = state().texture;
  uint8_t* row = state().screen;
  auto high = [](int16_t v) { return static_cast<uint32_t>(static_cast<uint16_t>(v)) << 16; };
  uint32_t u_row = high(r.u_row);
  uint32_t v_row = high(r.v_row);
  uint32_t step = high(r.du_dx);
  const uint32_t dv_dx = high(r.dv_dx);
  const uint32_t du_dy = high(r.du_dy);
  const uint32_t dv_dy = high(r.dv_dy);
  const uint32_t shear = high(r.shear);
  for (int y = 0; y < SCREEN_HEIGHT; ++y, row += SCREEN_WIDTH) {
    uint32_t u = u_row;
    uint32_t v = v_row;
    for (int x = 0; x < WIDTH; ++x) {
      u += step;
      v += dv_dx;
      row[x] = texture[((v >> 16) & 0xFF00u) | (u >> 24)];
    }
    u_row += du_dy;
    v_row += dv_dy;
    if constexpr (SHEAR) step += shear;
  }
  r.u_row = static_cast<int16_t>(u_row >> 16);
  r.v_row = static_cast<int16_t>(v_row >> 16);
}

}  // namespace

const std::array<std::array<int16_t, 256>, 4> ROTO_TABLE = make_roto_table();

RotoAngle load_roto_angle(int16_t angle) {
  const int a = angle & 255;
  return {ROTO_TABLE[0][a], ROTO_TABLE[1][a], ROTO_TABLE[2][a], ROTO_TABLE[3][a]};
}

void draw_roto_full() {
  set_up(160, 100);
  walk<320, true>();
}

void roto_window_frame() {
  set_up(128, 128);
  walk<266, false>();
}

}  // namespace effects
