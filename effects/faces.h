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

}  // namespace effects
