/*
 * Plays the opening scenes in order, then hands over to the later ones. A word scene draws and
 * presents one still frame from its table row and idles until the music position meets its cue;
 * the title scene keeps redrawing while it polls. Drawing shows only once presented, while palette
 * changes need no new frame. The scenes share the effects state, so each inherits the palette and
 * frame left by the one before.
 */
#include "intro/timeline.h"

#include <array>
#include <string>

#include "assets/objects.h"
#include "assets/pictures.h"
#include "effects/effects.h"
#include "intro/image.h"
#include "intro/later_scenes.h"

namespace intro {

namespace {

TimelineState the_timeline;

enum class CueKind { RowAtLeast, OrderAtLeast };

struct WordScene {
  assets::VectorObject* object;
  int16_t scale, centre_x, centre_y, distance;
  CueKind cue;
  uint16_t cue_value;
};

const std::array<WordScene, 4> WORD_SCENES{{
    {&assets::WORD_OBJECT_1, 240, 170, 80, 300, CueKind::RowAtLeast, 2},
    {&assets::WORD_OBJECT_2, 240, 160, 110, 300, CueKind::RowAtLeast, 4},
    {&assets::WORD_OBJECT_3, 240, 140, 80, 300, CueKind::RowAtLeast, 6},
    {&assets::WORD_OBJECT_4, 200, 160, 100, 300, CueKind::OrderAtLeast, 1},
}};

constexpr int16_t FACE_THE_VIEWER = 256;  // rotate_x: the flat words stand up, y = -z

}  // namespace

TimelineState& timeline_state() { return the_timeline; }
void reset_timeline_state() { the_timeline = TimelineState{}; }

void turn_and_project(std::initializer_list<Turn> turns) {
  effects::load_object();
  // Rotations do not commute, so the list's order shapes the result.
  for (const Turn& t : turns) t.rotate(t.angle);
  effects::project_vertices();
}

void draw_turned_object(std::initializer_list<Turn> turns) {
  turn_and_project(turns);
  effects::draw_object();
}

void run_word_scene(int scene) {
  platform::mark("scene " + std::to_string(scene));
  // Scenes count from 1, so only 1 to 4 are valid here.
  const WordScene& w = WORD_SCENES[scene - 1];
  effects::set_object(*w.object, w.scale, w.centre_x, w.centre_y, w.distance);
  // The first word draws into the FrameBuffer as the program left it: all zero.
  if (scene > 1) effects::clear_frame(0);
  draw_turned_object({{effects::rotate_x, FACE_THE_VIEWER}});
  effects::present_frame();
  // A row cue ignores the order: scene 1 ends at the first reading of row 2 or more.
  if (w.cue == CueKind::RowAtLeast)
    wait_for([&](effects::Position p) { return row_at_least(p, w.cue_value); });
  else
    wait_for([&](effects::Position p) {
      // The order is a byte, so an order cue must stay below 256.
      return order_at_least(p, static_cast<uint8_t>(w.cue_value));
    });
}

void run_title_scene() {
  platform::mark("scene 5");
  effects::clear_frame(0);
  // Blanks the screen before the palette changes, so the last word never shows in the title's
  // colours.
  effects::present_frame();
  effects::draw_picture(assets::PIC_TITLE_1, effects::frame_offset(30, 20));
  effects::draw_picture(assets::PIC_TITLE_2, effects::frame_offset(75, 100));
  effects::set_palette(image().palette_titles());
  effects::present_frame();
  effects::wait_retrace();
  effects::wait_retrace();
  effects::set_colour(0, 0, 0, 0);
  effects::set_colour(255, 0, 0, 63);  // pure blue for the rest of the scene

  // From its initial 0, question_row goes to 100 first, then 102, 100 and so on.
  TimelineState& t = the_timeline;
  do {
    // Drawn over the last frame without clearing: the mark trembles by two rows.
    t.question_row = t.question_row == 100 ? 102 : 100;
    effects::draw_picture(assets::PIC_QUESTION, effects::frame_offset(250, t.question_row));
    effects::wait_retrace();
    effects::present_frame();
    effects::present_frame();
  } while (!both_at_least(effects::read_position(), 1, 32));
}

void run_timeline() {
  for (int scene = 1; scene <= 4; ++scene) run_word_scene(scene);
  run_title_scene();
  run_later_scenes();
}

}  // namespace intro
