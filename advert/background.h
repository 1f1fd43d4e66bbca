// The closing scene's texture and the rotozoom that shows it on the whole screen.
#pragma once

#include <array>
#include <cstdint>

namespace advert {

// sin256, cos307, cos256, nsin307 for an angle of 256 units a turn.
struct AdvertAngle {
  int16_t sin256, cos307, cos256, nsin307;
};

void build_advert_texture();
void fill_advert_bands();
AdvertAngle load_advert_angle(int16_t angle);
void draw_advert_roto();
void step_advert_roto();

}  // namespace advert
