// Scenes 6 to 12 of the timeline: rotozoom, strobe, feedback, fire and greetings.
#pragma once

#include <cstdint>

namespace intro {

// The distance of scene 10's fly-out stops growing here: every stored vertex lies within 400
// units of its object's origin, so z + distance stays a positive 16-bit value and every
// projected quotient stays small.
constexpr int16_t FLY_OUT_DISTANCE_LIMIT = 32000;

void run_later_scenes();

void run_title_roto_scene();  // 6
void run_flash_scene();       // 7
void run_strobe_scene();      // 8
void run_feedback_scene();    // 9
void run_fire_scene();        // 10
void run_greetings_scene();   // 11
void run_dedication_scene();  // 12

// A spin angle's step: 18 units, and back to 0 (not the remainder) from 511 or more.
int16_t advance_spin_angle(int16_t angle);

}  // namespace intro
