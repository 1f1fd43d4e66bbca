// The rotozoomer: a 256 x 256 texture, repeating both ways, walked in 8.8 fixed point straight
// onto the screen. The full-screen walk adds a growing shear; the window walk covers columns
// 0 to 265 only.
#pragma once

#include <array>
#include <cstdint>

namespace effects {

// Four tables by an 8-bit angle, rounded to nearest: 256 sin, 256 cos, 307.2 cos, -307.2 sin.
// A screen row steps 1.2 times as far as a column, for the 320x200 mode's tall pixels.
extern const std::array<std::array<int16_t, 256>, 4> ROTO_TABLE;

struct RotoAngle {
  int16_t s, c, c12, ns12;
};
RotoAngle load_roto_angle(int16_t angle);

void draw_roto_full();     // 320 x 200, centre point (160, 100), shear
void roto_window_frame();  // columns 0-265, centre point (128, 128), no shear

}  // namespace effects
