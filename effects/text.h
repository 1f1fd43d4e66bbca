// The text writer: 16 x 20 glyphs on a 20 x 10 grid, one cursor shared by both writers.
// Texts are bytes 20h-5Bh, 0Ah for a new row, "$" for the end.
#pragma once

#include <cstdint>

namespace effects {

constexpr uint8_t SCREEN_TEXT_COLOUR = 0;
constexpr uint8_t JITTER_TEXT_COLOUR = 239;

void write_text_screen(const uint8_t* text);  // onto the screen, colour 0, 20 columns a row
void write_text_jitter(const uint8_t* text);  // into the FrameBuffer, colour 239, 19 a row,
                                              // each character 0-3 pixels to the right
void draw_glyph_buffer(uint8_t character, uint16_t offset);

}  // namespace effects
