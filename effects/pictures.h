// Stored pictures (width byte, height byte, then the pixels row-major) drawn into the
// FrameBuffer at a byte offset, 1:1, double height, or double width and height. No clipping.
#pragma once

#include <cstdint>

namespace effects {

constexpr uint16_t frame_offset(int x, int y) { return static_cast<uint16_t>(y * 320 + x); }

void draw_picture(const uint8_t* picture, uint16_t offset);
void draw_picture_tall(const uint8_t* picture, uint16_t offset);
void draw_picture_double(const uint8_t* picture, uint16_t offset);

}  // namespace effects
