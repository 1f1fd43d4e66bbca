#include "effects/roto_scenes.h"

#include <array>
#include <cstring>

#include "assets/images.h"
#include "assets/pictures.h"
#include "effects/pictures.h"
#include "effects/primitives.h"
#include "effects/roto.h"
#include "effects/state.h"
#include "platform/machine.h"

namespace effects {

namespace {

struct CaptionCue {
  uint8_t order;
  uint16_t row;
  const uint8_t* const* caption;  // the stored picture, looked up when the cue is served
  int x, y;
  uint16_t hold_row;
};

// A frame every sixth retrace (11.7 a second), as a 386 would have drawn the full-screen walk.
// The shear grows by a step per drawn frame, so this pace keeps the logo readable for the first
// four seconds and ends the scene at a third of the shear 35 frames a second would reach; and at
// 86 ms a frame every row of the music (117 ms) still gets a reading, as the exact cues need.
constexpr unsigned FRAME_RETRACES = 6;

const std::array<CaptionCue, 4> CAPTION_CUES{{
    {3, 28, &assets::PIC_CREDIT_1, 70, 70, 31},
    {3, 60, &assets::PIC_CREDIT_2, 70, 70, 63},
    {4, 28, &assets::PIC_CREDIT_3, 90, 70, 31},
    {4, 60, &assets::PIC_CREDIT_4, 90, 70, 63},
}};

constexpr Position SCENE_END{5, 58};

bool is(Position p, uint8_t order, uint16_t row) { return p.order == order && p.row == row; }

bool scene_ended() { return is(read_position(), SCENE_END.order, SCENE_END.row); }

}  // namespace

void capture_screen_to_texture() {
  const uint8_t* screen = state().screen;
  uint8_t* texture = state().texture;
  for (int y = 0; y < SCREEN_HEIGHT; ++y) std::memcpy(texture + y * 256, screen + y * 320, 256);
}

void stamp_sprite_to_texture() {
  const uint8_t* emblem = assets::SPRITE_EMBLEM.data();
  for (int r = 0; r < assets::EMBLEM_HEIGHT; ++r) {
    uint8_t* texel = state().texture + (SPRITE_Y + r) * 256 + SPRITE_X;
    for (int k = 0; k < assets::EMBLEM_WIDTH; ++k, ++emblem)
      if (*emblem != assets::EMBLEM_TRANSPARENT) texel[k] = *emblem;
  }
}

void check_picture_cues() {
  const Position p = read_position();
  for (const CaptionCue& cue : CAPTION_CUES) {
    if (!is(p, cue.order, cue.row)) continue;
    clear_frame(255);
    present_frame();
    draw_picture_tall(*cue.caption, frame_offset(cue.x, cue.y));
    present_frame();
    while (read_position().row < cue.hold_row) platform::idle();
    return;
  }
}

void roto_flash_scene() {
  State& s = state();
  RotoState& r = s.roto;
  for (;;) {
    // Zooming in until the zoom is no longer positive.
    do {
      draw_roto_full();
      check_picture_cues();
      if (scene_ended()) return;
      r.angle = static_cast<int16_t>(r.angle + r.angle_step);
      r.zoom = static_cast<int16_t>(r.zoom + r.zoom_step);
      platform::pace_frame(FRAME_RETRACES);
    } while (r.zoom > 0);
    // Zooming out, the shear growing by 127/256 a frame, until the zoom reaches 400.
    do {
      s.shear_acc = static_cast<uint16_t>(s.shear_acc + 127);
      r.shear = static_cast<int16_t>(s.shear_acc >> 8);
      draw_roto_full();
      check_picture_cues();
      if (scene_ended()) return;
      r.angle = static_cast<int16_t>(r.angle + r.angle_step);
      r.zoom = static_cast<int16_t>(r.zoom - r.zoom_step);
      platform::pace_frame(FRAME_RETRACES);
    } while (r.zoom < 400);
  }
}

}  // namespace effects
