// Painter's-algorithm filling of the current object: depth per face, an exchange sort far to
// near in the face table itself, and each triangle filled from its three edge walks.
#pragma once

#include <cstdint>

namespace effects {

constexpr uint16_t EMPTY_SPAN = 0xFFFF;

void draw_object();
// Records the points of one edge in span_left / span_right (clamped to the screen for the
// tables only).
void scan_edge(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// The face colour of a depth: its low byte shifted right by 2 (0 to 63).
constexpr uint8_t depth_colour(int16_t depth) {
  return static_cast<uint8_t>((static_cast<uint16_t>(depth) & 255) >> 2);
}

// Pixel i of a ramped span of colour c: starts at c + 1 going up by 2, turns down whenever the
// value reaches 127 or more (unsigned, after an 8-bit wrap), so it bounces between the ramp's
// ends with one wrapped value at the bottom.
uint8_t ramp_pixel(uint8_t colour, int i);

}  // namespace effects
