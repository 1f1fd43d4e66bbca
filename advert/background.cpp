#include "advert/background.h"

#include <cmath>

#include "advert/advert_state.h"
#include "assets/advert.h"
#include "platform/arith.h"

namespace advert {

namespace {

constexpr int TABLE_ENTRIES = 256;

int16_t rounded(double x) { return static_cast<int16_t>(std::floor(x + 0.5)); }

// The four tables one after another, each indexed by the angle's low byte.
struct RotoTable {
  std::array<int16_t, TABLE_ENTRIES> sin256, cos307, cos256, nsin307;
};

RotoTable build_table() {
  RotoTable t{};
  for (int i = 0; i < TABLE_ENTRIES; ++i) {
    const double a = 2.0 * 3.14159265358979323846 * i / TABLE_ENTRIES;
    t.sin256[static_cast<size_t>(i)] = rounded(256.0 * std::sin(a));
    t.cos307[static_cast<size_t>(i)] = rounded(307.2 * std::cos(a));
    t.cos256[static_cast<size_t>(i)] = rounded(256.0 * std::cos(a));
    t.nsin307[static_cast<size_t>(i)] = rounded(-307.2 * std::sin(a));
  }
  return t;
}

const RotoTable ADVERT_ROTO_TABLE = build_table();

// A signed 32-bit product divided by 256, truncated toward zero: -1 / 256 gives 0.
int16_t step_of(int16_t table_value, int16_t zoom) {
  return platform::signed16((int32_t{table_value} * zoom) / 256);
}

using platform::wrap16;

}  // namespace

void build_advert_texture() {
  uint8_t* tex = state().texture;
  for (int r = 0; r < assets::BORDER_HEIGHT; ++r)
    for (int k = 0; k < assets::BORDER_WIDTH; ++k) {
      const uint8_t left = assets::BORDER_PICTURE_LEFT[static_cast<size_t>(r * assets::BORDER_WIDTH + k)];
      const uint8_t right = assets::BORDER_PICTURE_RIGHT[static_cast<size_t>(r * assets::BORDER_WIDTH + k)];
      // Interlaced double height: each picture's zeros show black on one row of the pair.
      tex[(2 * r) * 256 + k] = left == 0 ? 255 : left;
      tex[(2 * r + 1) * 256 + k] = left;
      tex[(2 * r) * 256 + 225 + k] = right;
      tex[(2 * r + 1) * 256 + 225 + k] = right == 0 ? 255 : right;
    }
}

void fill_advert_bands() {
  uint8_t* tex = state().texture;
  for (int band_start : {0, 170})
    for (int row = band_start; row <= band_start + 34; ++row)
      for (int column = 25; column <= 224; ++column) tex[row * 256 + column] = 250;
}

AdvertAngle load_advert_angle(int16_t angle) {
  const size_t i = static_cast<uint8_t>(angle);
  return {ADVERT_ROTO_TABLE.sin256[i], ADVERT_ROTO_TABLE.cos307[i], ADVERT_ROTO_TABLE.cos256[i],
          ADVERT_ROTO_TABLE.nsin307[i]};
}

void draw_advert_roto() {
  AdvertState& s = state();
  const AdvertAngle a = load_advert_angle(s.roto.angle);
  const int16_t zoom = s.roto.zoom;
  const uint16_t du_x = static_cast<uint16_t>(step_of(a.cos256, zoom));
  const uint16_t dv_x = static_cast<uint16_t>(step_of(a.sin256, zoom));
  const uint16_t du_y = static_cast<uint16_t>(step_of(a.nsin307, zoom));
  const uint16_t dv_y = static_cast<uint16_t>(step_of(a.cos307, zoom));
  // Row starts in 16-bit arithmetic: every product taken modulo 65536.
  uint16_t u_row = wrap16(static_cast<uint16_t>(s.roto.centre_u) - wrap16(du_x * 160) - wrap16(du_y * 100));
  uint16_t v_row = wrap16(static_cast<uint16_t>(s.roto.centre_v) - wrap16(dv_x * 160) - wrap16(dv_y * 100));
  const uint8_t* tex = s.texture;
  uint8_t* out = s.screen;
  for (int y = 0; y < 200; ++y) {
    uint16_t u = u_row, v = v_row;
    for (int x = 0; x < 320; ++x) {
      u = static_cast<uint16_t>(u + du_x);  // the first pixel is one step past the row start
      v = static_cast<uint16_t>(v + dv_x);
      *out++ = tex[(v & 0xFF00u) | (u >> 8)];
    }
    u_row = static_cast<uint16_t>(u_row + du_y);
    v_row = static_cast<uint16_t>(v_row + dv_y);
  }
}

void step_advert_roto() {
  AdvertRoto& r = state().roto;
  r.angle = platform::signed16(r.angle + r.angle_step);
  r.zoom = platform::signed16(r.zoom + r.zoom_step);
  // The bounce is tested after the move, so the zoom may pass a bound by less than one step.
  if (r.zoom <= 2 || r.zoom >= r.zoom_limit) r.zoom_step = platform::signed16(-r.zoom_step);
}

}  // namespace advert
