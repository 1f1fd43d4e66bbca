/*
 * Draws stored pictures into the frame by copying whole rows through copy_to_segment. The three
 * variants share the header decoding and differ in how often a row is written and whether its
 * pixels are doubled first.
 */
#include "effects/pictures.h"

#include <array>

#include "effects/segment.h"
#include "effects/state.h"

namespace effects {

namespace {

struct PictureRows {
  int width;
  int height;
  const uint8_t* pixels;
  const uint8_t* row(int r) const { return pixels + r * width; }
};

PictureRows rows_of(const uint8_t* picture) { return {picture[0], picture[1], picture + 2}; }

// The sum wraps at 16 bits: offset 65000 with row 2 gives 65640, which becomes 104.
uint16_t row_offset(uint16_t offset, int destination_row) {
  return static_cast<uint16_t>(offset + destination_row * 320);
}

}  // namespace

void draw_picture(const uint8_t* picture, uint16_t offset) {
  const PictureRows p = rows_of(picture);
  for (int r = 0; r < p.height; ++r)
    copy_to_segment(state().frame, row_offset(offset, r), p.row(r), p.width);
}

void draw_picture_tall(const uint8_t* picture, uint16_t offset) {
  const PictureRows p = rows_of(picture);
  for (int r = 0; r < p.height; ++r) {
    // Source row r fills destination rows 2r and 2r + 1, so row 3 lands on 6 and 7.
    copy_to_segment(state().frame, row_offset(offset, 2 * r), p.row(r), p.width);
    copy_to_segment(state().frame, row_offset(offset, 2 * r + 1), p.row(r), p.width);
  }
}

void draw_picture_double(const uint8_t* picture, uint16_t offset) {
  const PictureRows p = rows_of(picture);
  // The width is a single byte, so a doubled row never exceeds 510 pixels.
  std::array<uint8_t, 2 * 255> doubled{};
  for (int r = 0; r < p.height; ++r) {
    const uint8_t* source = p.row(r);
    for (int x = 0; x < p.width; ++x) doubled[2 * x] = doubled[2 * x + 1] = source[x];
    copy_to_segment(state().frame, row_offset(offset, 2 * r), doubled.data(), 2 * p.width);
    copy_to_segment(state().frame, row_offset(offset, 2 * r + 1), doubled.data(), 2 * p.width);
  }
}

}  // namespace effects
