// The advert panel's font: bold 5x7 letters drawn below as text, widened to 6 columns, shaded
// from light red at the top to dark red at the bottom, with a dark drop shadow.
#include <string_view>

#include "assets/advert.h"

namespace assets {

namespace {

// One letter as text: seven rows from top to bottom, where 'X' is ink and anything else is left
// blank.
struct Drawing {
  char character;
  // Each row must hold five characters, because build() reads columns 0 to 4 without looking at
  // the row's length.
  std::string_view rows[7];
};

// The order of entries is free, since each is placed by its character code. Two entries for one
// character would overlay each other, because build() doesn't clear a cell before drawing.
constexpr Drawing DRAWINGS[] = {
    {'!', {"..X..", "..X..", "..X..", "..X..", "..X..", ".....", "..X.."}},
    {'(', {"...X.", "..X..", ".X...", ".X...", ".X...", "..X..", "...X."}},
    {')', {".X...", "..X..", "...X.", "...X.", "...X.", "..X..", ".X..."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".XX..", ".XX.."}},
    {'/', {"....X", "...X.", "...X.", "..X..", ".X...", ".X...", "X...."}},
    {'0', {".XXX.", "X...X", "X..XX", "X.X.X", "XX..X", "X...X", ".XXX."}},
    {'1', {"..X..", ".XX..", "..X..", "..X..", "..X..", "..X..", ".XXX."}},
    {'2', {".XXX.", "X...X", "....X", "...X.", "..X..", ".X...", "XXXXX"}},
    {'3', {"XXXX.", "....X", "....X", ".XXX.", "....X", "....X", "XXXX."}},
    {'4', {"...X.", "..XX.", ".X.X.", "X..X.", "XXXXX", "...X.", "...X."}},
    {'5', {"XXXXX", "X....", "XXXX.", "....X", "....X", "X...X", ".XXX."}},
    {'6', {"..XX.", ".X...", "X....", "XXXX.", "X...X", "X...X", ".XXX."}},
    {'7', {"XXXXX", "....X", "...X.", "..X..", ".X...", ".X...", ".X..."}},
    {'8', {".XXX.", "X...X", "X...X", ".XXX.", "X...X", "X...X", ".XXX."}},
    {'9', {".XXX.", "X...X", "X...X", ".XXXX", "....X", "...X.", ".XX.."}},
    {':', {".....", ".XX..", ".XX..", ".....", ".XX..", ".XX..", "....."}},
    {';', {".....", ".XX..", ".XX..", ".....", ".XX..", "..X..", ".X..."}},
    {'A', {".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"}},
    {'B', {"XXXX.", "X...X", "X...X", "XXXX.", "X...X", "X...X", "XXXX."}},
    {'C', {".XXX.", "X...X", "X....", "X....", "X....", "X...X", ".XXX."}},
    {'D', {"XXX..", "X..X.", "X...X", "X...X", "X...X", "X..X.", "XXX.."}},
    {'E', {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"}},
    {'F', {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "X...."}},
    {'G', {".XXX.", "X...X", "X....", "X.XXX", "X...X", "X...X", ".XXXX"}},
    {'H', {"X...X", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"}},
    {'I', {".XXX.", "..X..", "..X..", "..X..", "..X..", "..X..", ".XXX."}},
    {'J', {"..XXX", "...X.", "...X.", "...X.", "...X.", "X..X.", ".XX.."}},
    {'K', {"X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"}},
    {'L', {"X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"}},
    {'M', {"X...X", "XX.XX", "X.X.X", "X.X.X", "X...X", "X...X", "X...X"}},
    {'N', {"X...X", "X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X"}},
    {'O', {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
    {'P', {"XXXX.", "X...X", "X...X", "XXXX.", "X....", "X....", "X...."}},
    {'Q', {".XXX.", "X...X", "X...X", "X...X", "X.X.X", "X..X.", ".XX.X"}},
    {'R', {"XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"}},
    {'S', {".XXXX", "X....", "X....", ".XXX.", "....X", "....X", "XXXX."}},
    {'T', {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."}},
    {'U', {"X...X", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
    {'V', {"X...X", "X...X", "X...X", "X...X", "X...X", ".X.X.", "..X.."}},
    {'W', {"X...X", "X...X", "X...X", "X.X.X", "X.X.X", "X.X.X", ".X.X."}},
    {'X', {"X...X", "X...X", ".X.X.", "..X..", ".X.X.", "X...X", "X...X"}},
    {'Y', {"X...X", "X...X", ".X.X.", "..X..", "..X..", "..X..", "..X.."}},
    {'Z', {"XXXXX", "....X", "...X.", "..X..", ".X...", "X....", "XXXXX"}},
};

// The ink of glyph row r (rows 1-7 of the cell), light to dark, and the shadow's colour: all in
// the reds 50-60 of the advert palette.
constexpr uint8_t ROW_INK[7] = {50, 51, 52, 53, 55, 56, 57};
// Palette entry 60 comes out as (24, 0, 0), well below the darkest ink, entry 57, at (47, 0, 0),
// so the shadow stays distinct from the letter's foot.
constexpr uint8_t SHADOW = 60;

std::array<uint8_t, ADVERT_GLYPHS * ADVERT_GLYPH_WIDTH * ADVERT_GLYPH_HEIGHT> build() {
  // Starts as all background; a character with no drawing, such as the space, keeps its blank
  // cell.
  std::array<uint8_t, ADVERT_GLYPHS * ADVERT_GLYPH_WIDTH * ADVERT_GLYPH_HEIGHT> font{};
  for (const Drawing& d : DRAWINGS) {
    // Cells follow one another from 20h, 120 bytes each: 'A' (41h) is cell 33 and starts at byte
    // 3960. A character outside 20h-6Dh would point beyond the array.
    uint8_t* glyph = font.data() + (d.character - 0x20) * ADVERT_GLYPH_WIDTH * ADVERT_GLYPH_HEIGHT;
    auto ink_at = [&](int row, int column) {  // the widened letter: a pixel or its left neighbour
      // The loops below ask for positions outside the drawing, such as row -1 or column 11, and
      // these count as blank.
      if (row < 0 || row >= 7 || column < 0 || column > 5) return false;
      const std::string_view line = d.rows[row];
      // Column 5 has only a left neighbour, so the test for column < 5 keeps the read inside the
      // row. "..X.." gives ink in columns 2 and 3.
      return (column < 5 && line[column] == 'X') || (column > 0 && line[column - 1] == 'X');
    };
    for (int r = 0; r < ADVERT_GLYPH_HEIGHT; ++r)
      for (int c = 0; c < ADVERT_GLYPH_WIDTH; ++c) {
        uint8_t& out = glyph[r * ADVERT_GLYPH_WIDTH + c];
        // Ink sits one row down, and its shadow one further row down and one column right. Testing
        // ink first keeps the shadow from covering the letter: in cell row 2 of 'I', columns 2-3
        // are ink 51 and columns 4-5 shadow 60.
        if (ink_at(r - 1, c)) out = ROW_INK[r - 1];
        else if (ink_at(r - 2, c - 1)) out = SHADOW;
      }
  }
  return font;
}

}  // namespace

// Filled during start-up, so initialisers of globals in other source files can't count on finding
// the glyphs here yet.
const std::array<uint8_t, ADVERT_GLYPHS * ADVERT_GLYPH_WIDTH * ADVERT_GLYPH_HEIGHT> ADVERT_FONT = build();

}  // namespace assets
