// The scene timeline: twelve scenes, each a loop of effect calls that moves on when the music
// position passes its cue. Scenes 1 to 5 live in timeline.cpp, 6 to 12 in later_scenes.cpp.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "effects/state.h"
#include "platform/machine.h"

namespace intro {

// The timeline's own variables, at their program-start values.
struct TimelineState {
  uint16_t question_row = 0;            // where the question mark goes next: 100 or 102
  int16_t spin_angle_1 = 0;             // 512 units a turn
  int16_t spin_angle_2 = 0;
  const uint8_t* name_pointer = nullptr;  // the greetings entry on show
  uint8_t name_timer = 10;              // frames left for that entry
};

TimelineState& timeline_state();
void reset_timeline_state();

// Runs scenes 1 to 12 in order and returns after the last cue of scene 12.
void run_timeline();

// The opening scenes, one function each.
void run_word_scene(int scene);  // scenes 1 to 4: one 3D word, one frame
void run_title_scene();          // scene 5: the title question with its jittering mark

// --- what the scenes share

// A wait that only waits: one reading per interrupt, the only moment the position can change.
template <typename Cue>
void wait_for(Cue cue) {
  while (!cue(effects::read_position())) platform::idle();
}

inline bool row_at_least(effects::Position p, uint16_t row) { return p.row >= row; }
inline bool order_at_least(effects::Position p, uint8_t order) { return p.order >= order; }
inline bool both_at_least(effects::Position p, uint8_t order, uint16_t row) {
  return p.order >= order && p.row >= row;
}

// One turn step of the current object: rotate_x, rotate_y or rotate_z with its angle.
struct Turn {
  void (*rotate)(int16_t angle);
  int16_t angle;
};

// load_object, the turns in order, project_vertices.
void turn_and_project(std::initializer_list<Turn> turns);
// The same, then draw_object into the FrameBuffer.
void draw_turned_object(std::initializer_list<Turn> turns);

}  // namespace intro
