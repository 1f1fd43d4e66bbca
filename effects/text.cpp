/*
 * Draws fixed-size glyphs in one colour straight into a 64 KiB target. Both writers share one loop
 * that turns the common cursor into a byte offset and leaves the cursor where the text ended, so
 * the next text continues there.
 */
#include "effects/text.h"

#include "assets/images.h"
#include "effects/fire.h"
#include "effects/state.h"

namespace effects {

namespace {

constexpr uint8_t NEW_LINE = 0x0A;
constexpr uint8_t END_OF_TEXT = '$';
constexpr uint8_t FIRST_CHARACTER = 0x20;

// Only ink is written; the offsets wrap inside the target's segment. A byte outside the font's
// range has no glyph and draws nothing.
void draw_glyph(uint8_t* target, uint8_t colour, uint8_t character, uint16_t offset) {
  // A character below 20h gives a negative difference, which becomes a huge unsigned value, so the
  // one comparison below refuses both ends.
  const unsigned g = static_cast<unsigned>(character - FIRST_CHARACTER);
  if (g >= static_cast<unsigned>(assets::FONT_GLYPHS)) return;
  const uint8_t* glyph = assets::FONT.data() + g * assets::FONT_GLYPH_BYTES;
  for (int r = 0; r < 20; ++r) {
    const uint16_t row = static_cast<uint16_t>(offset + r * 320);
    for (int k = 0; k < 16; ++k)
      if (glyph[r * 16 + k] != 0) target[static_cast<uint16_t>(row + k)] = colour;
  }
}

template <bool JITTER>
void write_text(const uint8_t* text, uint8_t* target, uint8_t colour, uint8_t columns) {
  TextCursor& cursor = state().cursor;
  for (;; ++text) {
    const uint8_t c = *text;
    if (c == NEW_LINE) {
      cursor.column = 0;
      ++cursor.row;
      continue;
    }
    if (c == END_OF_TEXT) return;
    // A text row is 20 lines of 320 bytes: row 2, column 3 gives 12800 + 48 = 12848.
    uint16_t offset = static_cast<uint16_t>(cursor.row * 6400 + cursor.column * 16);
    if constexpr (JITTER) offset = static_cast<uint16_t>(offset + (next_random() & 3));
    draw_glyph(target, colour, c, offset);
    // A new line straight after a full row moves down again and leaves an empty row.
    if (++cursor.column == columns) {
      cursor.column = 0;
      ++cursor.row;
    }
  }
}

}  // namespace

void write_text_screen(const uint8_t* text) {
  write_text<false>(text, state().screen, SCREEN_TEXT_COLOUR, 20);
}

void write_text_jitter(const uint8_t* text) {
  write_text<true>(text, state().frame, JITTER_TEXT_COLOUR, 19);
}

void draw_glyph_buffer(uint8_t character, uint16_t offset) {
  draw_glyph(state().frame, JITTER_TEXT_COLOUR, character, offset);
}

}  // namespace effects
