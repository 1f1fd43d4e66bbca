// The closing scene's variables: one plain struct at its start values, one instance. The scene
// runs once per program run, so nothing here is ever reset by the scene itself.
#pragma once

#include <array>
#include <cstdint>

#include "assets/advert.h"

namespace advert {

struct AdvertRoto {
  int16_t centre_u = static_cast<int16_t>(0x8000);  // texel column 128.0 at the screen centre
  int16_t centre_v = 0x6400;                        // texel row 100.0
  int16_t angle = 0;
  int16_t angle_step = 2;
  int16_t zoom = 200;
  int16_t zoom_step = -6;
  int16_t zoom_limit = 700;
  uint8_t animating = 0;
};

constexpr int PANEL_ROWS = 12;
constexpr int PANEL_COLUMNS = 220;
constexpr uint16_t PAUSE_PASSES = 60;

struct Point3 {
  int16_t x = 0, y = 0, z = 0;
};
struct Point2 {
  int16_t x = 0, y = 0;
};

struct AdvertState {
  uint16_t sound_handle = 0;
  uint8_t* texture = nullptr;  // AdvertTexture: a 64 KiB segment of the machine's memory
  uint8_t* screen = nullptr;   // the VGA's mode 13h memory
  AdvertRoto roto;

  // the text panel
  uint16_t stream_position = 0;
  uint16_t pause_counter = 0;
  std::array<uint8_t, PANEL_ROWS * PANEL_COLUMNS> panel{};
  uint16_t panel_offset = 0;
  uint8_t panel_direction = 0;

  // the ball word and the dots
  std::array<int16_t, assets::DOT_COUNT * 3> dot_word = assets::DOT_WORD_B;
  std::array<Point3, assets::DOT_COUNT> rotated{};
  std::array<Point2, assets::DOT_COUNT> projected{};
  int16_t turn_angle = 0;
  uint8_t morph_phase = 1;
  uint16_t morph_count = 500;
  uint16_t morph_delay = 5;
  std::array<int16_t, assets::DRIFT_DOT_COUNT * 3> drift_dots = assets::DRIFT_DOTS;
  uint8_t dots_toggle = 0;
};

AdvertState& state();
void reset_state();

}  // namespace advert
