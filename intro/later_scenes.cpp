#include "intro/later_scenes.h"

#include "assets/objects.h"
#include "assets/pictures.h"
#include "assets/texts.h"
#include "effects/effects.h"
#include "intro/image.h"
#include "intro/timeline.h"

namespace intro {

namespace {

constexpr uint8_t BLACK_AND_BORDER = 255;  // PALETTE_CUBE's black, and the border of scenes 6-10
constexpr int16_t SPIN_START = 256;
constexpr int16_t SOLID_TILT = 326;
constexpr int FLY_IN_FRAMES = 70;
// Paced loops show a frame every second retrace (35 a second), the pace of a fast machine of the
// period; the greetings take every fifth (14 a second), so that each name, drawn in ten frames,
// stays up for 0.7 s, long enough to read, while the solid still turns in even steps.
constexpr unsigned FRAME_RETRACES = 2;
constexpr unsigned GREETINGS_FRAME_RETRACES = 5;

void flash_colour_255(uint8_t level) { effects::set_colour(255, level, level, level); }

// Scene 10's frame: the fire runs after the projection and before the object is drawn, so the
// sharp object lies on the flames of the frames before.
void fire_frame() {
  TimelineState& t = timeline_state();
  turn_and_project({{effects::rotate_z, t.spin_angle_1}, {effects::rotate_y, t.spin_angle_2}});
  effects::fire_step();
  effects::draw_object();
  effects::present_frame();
  t.spin_angle_1 = advance_spin_angle(t.spin_angle_1);
  t.spin_angle_2 = advance_spin_angle(t.spin_angle_2);
  platform::pace_frame(FRAME_RETRACES);
}

void draw_portrait_and_solid() {
  effects::clear_frame(0);
  effects::draw_picture_double(assets::PIC_PORTRAIT, 0);
  draw_turned_object(
      {{effects::rotate_z, SOLID_TILT}, {effects::rotate_x, timeline_state().spin_angle_2}});
}

int16_t greetings_centre_x(uint8_t order, int16_t current) {
  switch (order) {
    case 10: return 280;
    case 11: return 260;
    case 12: return 240;
    case 13: return 220;
    default: return current;
  }
}

}  // namespace

int16_t advance_spin_angle(int16_t angle) {
  const int16_t next = static_cast<int16_t>(angle + 18);
  return next >= 511 ? 0 : next;
}

void run_title_roto_scene() {
  platform::mark("scene 6");
  effects::set_palette(image().palette_cube());
  effects::set_border(BLACK_AND_BORDER);
  effects::RotoState& r = effects::state().roto;
  r.angle = 0;
  r.zoom = 220;
  r.centre = 0x7800;  // texel 120.0
  effects::draw_roto_full();
  effects::state().cursor = {0, 8};
  effects::write_text_screen(assets::TITLE_TEXT);  // colour 0: white in this palette
  wait_for([](effects::Position p) { return order_at_least(p, 2); });
  // Colour 255 is both the border and the palette's black: both flash for one display frame.
  flash_colour_255(63);
  effects::wait_retrace();
  flash_colour_255(0);
}

void run_flash_scene() {
  platform::mark("scene 7");
  effects::roto_flash_scene();
}

void run_strobe_scene() {
  platform::mark("scene 8");
  wait_for([](effects::Position p) { return p.row == 60; });
  do {
    flash_colour_255(63);
    effects::wait_retrace();
    effects::wait_retrace();
    flash_colour_255(0);
    effects::wait_retrace();
    effects::wait_retrace();
  } while (effects::read_position().row != 63);
}

void run_feedback_scene() {
  platform::mark("scene 9");
  effects::State& s = effects::state();
  effects::clear_frame(0);
  effects::present_frame();
  effects::RotoState& r = s.roto;
  r.centre = 0x7D00;  // texel 125.0
  r.angle = 0;
  r.angle_step = 8;
  r.zoom = 200;
  effects::clear_frame(255);
  s.shade_mode = 0;
  effects::set_object(assets::WORD_OBJECT_4, 200, 300, 100, 600);
  draw_turned_object({{effects::rotate_z, 256}, {effects::rotate_y, 256}});
  effects::present_frame();
  // Columns 266 to 319 keep the object frame: the loop never presents the FrameBuffer.
  do {
    effects::roto_window_frame();
    effects::capture_screen_to_texture();
    effects::stamp_sprite_to_texture();
    r.angle = static_cast<int16_t>(r.angle + r.angle_step);
    if (r.angle >= 20 || r.angle <= -20) r.angle_step = static_cast<int16_t>(-r.angle_step);
    platform::pace_frame(FRAME_RETRACES);
  } while (!order_at_least(effects::read_position(), 8));
}

void run_fire_scene() {
  platform::mark("scene 10");
  effects::State& s = effects::state();
  s.shade_mode = 1;
  effects::grab_screen();  // the last feedback picture is what starts to burn
  effects::set_palette(image().palette_fire());
  TimelineState& t = timeline_state();
  t.spin_angle_1 = t.spin_angle_2 = SPIN_START;
  // The object flies in from the right, paced by frames and not by the music.
  for (int i = 0; i < FLY_IN_FRAMES; ++i) {
    fire_frame();
    s.object.centre_x = static_cast<int16_t>(s.object.centre_x - 2);
  }
  do {
    fire_frame();
  } while (!both_at_least(effects::read_position(), 9, 30));
  // And away into the distance, which stops at its limit.
  do {
    fire_frame();
    s.object.distance = static_cast<int16_t>(
        s.object.distance >= FLY_OUT_DISTANCE_LIMIT - 100 ? FLY_OUT_DISTANCE_LIMIT
                                                          : s.object.distance + 100);
  } while (!order_at_least(effects::read_position(), 10));
}

void run_greetings_scene() {
  platform::mark("scene 11");
  effects::State& s = effects::state();
  TimelineState& t = timeline_state();
  effects::set_border(0);
  effects::set_object(assets::SOLID_OBJECT, 200, 280, 80, 500);
  effects::set_palette(image().palette_portrait());
  t.name_pointer = assets::GREETINGS_LIST;
  effects::Position p;
  do {
    draw_portrait_and_solid();
    s.cursor = {5, 8};
    effects::write_text_jitter(assets::GREETS_HEADING);
    s.cursor = {0, 9};
    effects::write_text_jitter(t.name_pointer);
    if (--t.name_timer == 0) {
      t.name_timer = 10;
      t.name_pointer += assets::GREETINGS_ENTRY_BYTES;
    }
    if (*t.name_pointer == 0) t.name_pointer = assets::GREETINGS_LIST;
    effects::present_frame();
    t.spin_angle_2 = advance_spin_angle(t.spin_angle_2);
    platform::pace_frame(GREETINGS_FRAME_RETRACES);
    p = effects::read_position();
    s.object.centre_x = greetings_centre_x(p.order, s.object.centre_x);
  } while (!order_at_least(p, 14));
}

void run_dedication_scene() {
  platform::mark("scene 12");
  draw_portrait_and_solid();  // the solid where scene 11 left it
  effects::present_frame();
  effects::set_palette(image().palette_fire());
  do {
    effects::fire_step();
    effects::state().cursor = {0, 0};
    effects::write_text_jitter(assets::DEDICATION_TEXT);
    effects::present_frame();
    platform::pace_frame(FRAME_RETRACES);
  } while (!both_at_least(effects::read_position(), 15, 38));
  // The order test already holds: this ends at the first reading of row 48 or more.
  do {
    effects::fire_step();
    effects::present_frame();
    platform::pace_frame(FRAME_RETRACES);
  } while (!both_at_least(effects::read_position(), 12, 48));
}

void run_later_scenes() {
  run_title_roto_scene();
  run_flash_scene();
  run_strobe_scene();
  run_feedback_scene();
  run_fire_scene();
  run_greetings_scene();
  run_dedication_scene();
}

}  // namespace intro
