// The end screen, built from the text drawings below: a two-line block-letter logo that inverts
// at the hardware blink rate, the signature at the left and the credits at the right.
#include "assets/end_screen.h"

#include <string_view>

#include "assets/texts.h"

namespace assets {

namespace {

constexpr int COLUMNS = 80;
constexpr uint8_t FULL_BLOCK = 0xDB;
constexpr uint8_t BLANK_ATTR = 0x0F;   // white on black
constexpr uint8_t GREY_ON_RED = 0xC7;  // blinking: light grey, red in the off phase
constexpr uint8_t RED_ON_GREY = 0xF4;  // blinking: the reverse
constexpr uint8_t BLUE = 0x01;
constexpr uint8_t LIGHT_RED = 0x0C;
constexpr uint8_t SEPARATOR = 0xFE;

// Block letters, 7 rows each: 'X' marks a letter cell. The first line's letters are 11 cells wide,
// the second line's 9.
struct Glyph {
  std::string_view rows[7];
};

constexpr Glyph BIG_K{{"XXX....XXX.", "XXX...XXX..", "XXX.XXX....", "XXXXXX.....", "XXX.XXX....",
                       "XXX...XXX..", "XXX....XXX."}};
constexpr Glyph BIG_R{{"XXXXXXXXX..", "XXX....XXX.", "XXX....XXX.", "XXXXXXXXX..", "XXX..XXX...",
                       "XXX...XXX..", "XXX....XXX."}};
constexpr Glyph BIG_Y{{"XXX.....XXX", ".XXX...XXX.", "..XXX.XXX..", "...XXXXX...", "....XXX....",
                       "....XXX....", "....XXX...."}};
constexpr Glyph BIG_L{{"XXX........", "XXX........", "XXX........", "XXX........", "XXX........",
                       "XXX........", "XXXXXXXXXX."}};
constexpr Glyph BIG_O{{".XXXXXXXXX.", "XXX.....XXX", "XXX.....XXX", "XXX.....XXX", "XXX.....XXX",
                       "XXX.....XXX", ".XXXXXXXXX."}};

constexpr Glyph SMALL_K{{"XX....XX.", "XX...XX..", "XX..XX...", "XXXXX....", "XX..XX...",
                         "XX...XX..", "XX....XX."}};
constexpr Glyph SMALL_A{{"...XXX...", "..XX.XX..", ".XX...XX.", "XX.....XX", "XXXXXXXXX",
                         "XX.....XX", "XX.....XX"}};
constexpr Glyph SMALL_L{{"XX.......", "XX.......", "XX.......", "XX.......", "XX.......",
                         "XX.......", "XXXXXXXX."}};
constexpr Glyph SMALL_V{{"XX.....XX", "XX.....XX", ".XX...XX.", ".XX...XX.", "..XX.XX..",
                         "...XXX...", "....X...."}};
constexpr Glyph SMALL_O{{".XXXXXXX.", "XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX",
                         "XX.....XX", ".XXXXXXX."}};
constexpr Glyph SMALL_R{{"XXXXXXX..", "XX....XX.", "XX....XX.", "XXXXXXX..", "XX..XX...",
                         "XX...XX..", "XX....XX."}};

// A line of the logo: its letters, the column of each letter's left edge.
struct PlacedGlyph {
  const Glyph* glyph;
  int column;
};

// The makers' name across columns 13 to 77; the mascot's name below it, ending at column 77.
constexpr PlacedGlyph TOP_LINE[] = {{&BIG_K, 13}, {&BIG_R, 27}, {&BIG_Y, 40}, {&BIG_L, 54},
                                    {&BIG_O, 67}};
constexpr PlacedGlyph BOTTOM_LINE[] = {{&SMALL_K, 13}, {&SMALL_A, 24}, {&SMALL_L, 35},
                                       {&SMALL_V, 46}, {&SMALL_O, 57}, {&SMALL_R, 69}};

using Screen = std::array<uint8_t, 4000>;

void put(Screen& s, int row, int column, uint8_t character, uint8_t attribute) {
  const int at = (row * COLUMNS + column) * 2;
  s[static_cast<size_t>(at)] = character;
  s[static_cast<size_t>(at + 1)] = attribute;
}

// One word, one letter every second column; the cells between take the word's attribute.
void put_spaced(Screen& s, int row, int column, std::string_view letters, uint8_t attribute) {
  for (size_t i = 0; i < letters.size(); ++i) {
    const int c = column + 2 * static_cast<int>(i);
    put(s, row, c, static_cast<uint8_t>(letters[i]), attribute);
    if (i + 1 < letters.size()) put(s, row, c + 1, ' ', attribute);
  }
}

// A logo band of 9 rows: a plain row, 7 letter rows, a plain row.
void put_logo_line(Screen& s, int first_row, uint8_t ground, uint8_t ink,
                   const PlacedGlyph* glyphs, size_t count) {
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < COLUMNS; ++c) put(s, first_row + r, c, FULL_BLOCK, ground);
  for (size_t g = 0; g < count; ++g)
    for (int r = 0; r < 7; ++r) {
      const std::string_view row = glyphs[g].glyph->rows[r];
      for (size_t k = 0; k < row.size(); ++k)
        if (row[k] == 'X') put(s, first_row + 1 + r, glyphs[g].column + static_cast<int>(k), FULL_BLOCK, ink);
    }
}

// A credit line: label ending in column 59, the separator at 61, the name from 63.
void put_credit(Screen& s, int row, std::string_view label_glyphs, std::string_view name) {
  const int label_start = 59 - 2 * (static_cast<int>(label_glyphs.size()) - 1);
  put_spaced(s, row, label_start, label_glyphs, BLANK_ATTR);
  put(s, row, 61, SEPARATOR, BLUE);
  put(s, row, 62, ' ', BLUE);
  put_spaced(s, row, 63, name, LIGHT_RED);
}

Screen build() {
  Screen s{};
  for (int row = 0; row < 25; ++row)
    for (int c = 0; c < COLUMNS; ++c) put(s, row, c, ' ', BLANK_ATTR);
  put_logo_line(s, 0, GREY_ON_RED, RED_ON_GREY, TOP_LINE, std::size(TOP_LINE));
  put_logo_line(s, 9, RED_ON_GREY, GREY_ON_RED, BOTTOM_LINE, std::size(BOTTOM_LINE));

  put(s, 19, 0, 'A', BLANK_ATTR);
  put_spaced(s, 20, 0, MAKERS_NAME, BLUE);
  put_spaced(s, 21, 0, "production", BLANK_ATTR);

  // The roles in look-alike code-page-437 glyphs: "code", "graphics", "music".
  put_credit(s, 19, "\x63\x30\xEB\xEE", "TORVEN");
  put_credit(s, 20, "\x67\x72\xE0\x70\x48\xAD\x43\x73", "ELSKA");
  put_credit(s, 21, "\x0E\x75\x24\x69\x9B", "HALDOR");
  return s;
}

}  // namespace

const std::array<uint8_t, 4000> END_SCREEN = build();

}  // namespace assets
