#include "advert/ball_word.h"

#include <cstddef>
#include <cstdint>

#include "advert/advert_state.h"
#include "assets/advert.h"
#include "platform/arith.h"

namespace advert {

namespace {

constexpr int BALL_WIDTH = 8;
constexpr int BALL_HEIGHT = 7;
constexpr uint8_t NO_PIXEL = 0;  // cells of the pattern that are not written

// Colours 10h (brightest) to 14h, the blues of the advert palette.
constexpr uint8_t BALL_SPRITE[BALL_HEIGHT][BALL_WIDTH] = {
    {0, 0, 0x14, 0x14, 0x14, 0, 0, 0},
    {0, 0x14, 0x12, 0x13, 0x12, 0x14, 0, 0},
    {0x14, 0x13, 0x12, 0x11, 0x12, 0x13, 0x14, 0},
    {0x13, 0x12, 0x11, 0x10, 0x11, 0x12, 0x13, 0x14},
    {0x14, 0x13, 0x12, 0x11, 0x12, 0x13, 0x14, 0},
    {0, 0x14, 0x12, 0x13, 0x12, 0x14, 0, 0},
    {0, 0, 0x14, 0x14, 0x14, 0, 0, 0},
};

constexpr int16_t EYE_DISTANCE = 180;
constexpr int16_t PROJECTION = 100;
constexpr int BALL_CENTRE_U = 128, BALL_CENTRE_V = 90;
constexpr int LEFT_LIMIT = 25, RIGHT_LIMIT = 225;
constexpr uint16_t MORPH_FRAMES = 500;
constexpr uint16_t MORPH_DELAY = 5;
constexpr int16_t DRIFT_WRAP_AT = 200, DRIFT_RESTART = 25;
constexpr uint8_t DOT_TRAIL = 250, DOT_HEAD = 224;

// A signed 32-bit product shifted right arithmetically by 14 (Q14 to integer, flooring).
int16_t q14(int16_t a, int16_t b) { return platform::signed16((int32_t{a} * b) >> 14); }

// Texture offset of the ball (or its box) for a projected point, or -1 when it is skipped.
int32_t ball_offset(const Point2& p) {
  const int tx = p.x + BALL_CENTRE_U;
  const int ty = p.y + BALL_CENTRE_V;
  if (tx < LEFT_LIMIT || tx > RIGHT_LIMIT) return -1;
  return (tx + ty * 256) & 0xFFFF;
}

void morph_step(const assets::DotWord& target) {
  AdvertState& s = state();
  if (--s.morph_delay != 0) return;
  s.morph_delay = MORPH_DELAY;
  for (std::size_t i = 0; i < s.dot_word.size(); ++i) {
    if (s.dot_word[i] < target[i]) ++s.dot_word[i];
    else if (s.dot_word[i] > target[i]) --s.dot_word[i];
  }
}

// Only texels 80h to FAh take a dot: the open area, the balls, the font and the strip bars don't.
void plot_dot(int16_t x, int16_t y, uint8_t colour) {
  uint8_t& texel = state().texture[static_cast<uint16_t>(x + (y & 0xFF) * 256)];
  if (platform::as_signed(texel) <= -6) texel = colour;
}

}  // namespace

void rotate_dot_word() {
  AdvertState& s = state();
  s.turn_angle = platform::signed16(s.turn_angle + 4);
  if (s.turn_angle >= 360) s.turn_angle = 5;  // not 0: the turn drifts by a degree a lap
  const int16_t sn = assets::DEGREE_SINE[static_cast<std::size_t>(s.turn_angle)];
  const int16_t cs = assets::DEGREE_SINE[static_cast<std::size_t>(s.turn_angle + 90)];
  for (int i = 0; i < assets::DOT_COUNT; ++i) {
    const int16_t x = s.dot_word[static_cast<std::size_t>(3 * i)];
    const int16_t y = s.dot_word[static_cast<std::size_t>(3 * i + 1)];
    const int16_t z = s.dot_word[static_cast<std::size_t>(3 * i + 2)];
    Point3& r = s.rotated[static_cast<std::size_t>(i)];
    r.x = platform::signed16(q14(z, cs) - q14(x, sn));
    r.y = y;
    r.z = platform::signed16(q14(z, sn) + q14(x, cs));
  }
}

void project_dot_word() {
  AdvertState& s = state();
  for (int i = 0; i < assets::DOT_COUNT; ++i) {
    const Point3& r = s.rotated[static_cast<std::size_t>(i)];
    const int32_t depth = r.z + EYE_DISTANCE;  // 40 to 320 for the stored words
    Point2& p = s.projected[static_cast<std::size_t>(i)];
    p.x = platform::signed16(int32_t{r.x} * PROJECTION / depth);
    p.y = platform::signed16(int32_t{r.y} * PROJECTION / depth);
  }
}

void draw_balls() {
  AdvertState& s = state();
  for (const Point2& p : s.projected) {
    const int32_t at = ball_offset(p);
    if (at < 0) continue;
    for (int r = 0; r < BALL_HEIGHT; ++r)
      for (int c = 0; c < BALL_WIDTH; ++c)
        if (BALL_SPRITE[r][c] != NO_PIXEL)
          s.texture[static_cast<uint16_t>(at + r * 256 + c)] = BALL_SPRITE[r][c];
  }
}

void erase_balls() {
  AdvertState& s = state();
  for (const Point2& p : s.projected) {
    const int32_t at = ball_offset(p);
    if (at < 0) continue;
    for (int r = 0; r < BALL_HEIGHT; ++r)
      for (int c = 0; c < BALL_WIDTH; ++c) s.texture[static_cast<uint16_t>(at + r * 256 + c)] = 0;
  }
}

void morph_dot_word() {
  AdvertState& s = state();
  // The call in which the phase turns still steps toward the old target.
  if (s.morph_phase == 1) {
    if (--s.morph_count == 0) s.morph_phase = 0, s.morph_count = MORPH_FRAMES;
    morph_step(assets::DOT_WORD_A);
  } else {
    if (--s.morph_count == 0) s.morph_phase = 1, s.morph_count = MORPH_FRAMES;
    morph_step(assets::DOT_WORD_B);
  }
}

void move_drift_dots() {
  AdvertState& s = state();
  if (s.dots_toggle != 1) {
    ++s.dots_toggle;
    return;
  }
  s.dots_toggle = 0;
  for (int i = 0; i < assets::DRIFT_DOT_COUNT; ++i) {
    int16_t& x = s.drift_dots[static_cast<std::size_t>(3 * i)];
    const int16_t y = s.drift_dots[static_cast<std::size_t>(3 * i + 1)];
    const int16_t speed = s.drift_dots[static_cast<std::size_t>(3 * i + 2)];
    plot_dot(x, y, DOT_TRAIL);
    x = platform::signed16(x + speed);
    if (x >= DRIFT_WRAP_AT) x = DRIFT_RESTART;
    plot_dot(x, y, DOT_HEAD);
  }
}

}  // namespace advert
