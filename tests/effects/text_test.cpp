// The text writers: cursor moves, wraps at 20 and 19 columns, jitter draws, ink-only glyphs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/images.h"
#include "effects/fire.h"
#include "effects/state.h"
#include "effects/text.h"
#include "plain_buffers.h"

namespace {

using effects::state;

std::vector<uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

// Whether the glyph of `c` has ink at glyph pixel (k, r).
bool ink(char c, int k, int r) {
  return assets::FONT[(c - 0x20) * assets::FONT_GLYPH_BYTES + r * 16 + k] != 0;
}

class TextWriter : public PlainBuffers {
 protected:
  // The glyph of `c` drawn with its top-left at (x, y) in `colour` over `ground`, alone.
  void expect_glyph(const std::vector<uint8_t>& target, char c, int x, int y, uint8_t colour,
                    uint8_t ground, const char* name) {
    for (int r = 0; r < 20; ++r)
      for (int k = 0; k < 16; ++k)
        ASSERT_EQ(target[(y + r) * 320 + x + k], ink(c, k, r) ? colour : ground)
            << name << " glyph pixel " << k << "," << r;
  }
};

TEST_F(TextWriter, CursorMovesAndWraps) {
  struct Case {
    const char* name;
    bool jitter;
    std::string text;
    uint8_t column, row;  // the start
    uint8_t end_column, end_row;
    int randoms;  // numbers drawn
  };
  const Case cases[] = {
      {"end only", false, "$", 3, 4, 3, 4, 0},
      {"end only, jitter", true, "$", 3, 4, 3, 4, 0},
      {"a space advances", true, " $", 0, 0, 1, 0, 1},
      {"new line draws nothing", true, "\n\n$", 7, 2, 0, 4, 0},
      {"twenty fill a screen row", false, std::string(20, 'A') + "$", 0, 1, 0, 2, 0},
      {"the twentieth wraps with jitter", true, std::string(20, 'A') + "$", 0, 1, 1, 2, 20},
      {"nineteen then new line leave a row empty", true, std::string(19, 'B') + "\nC$", 0, 0, 1,
       2, 20},
  };
  for (const Case& c : cases) {
    SetUp();
    state().cursor = {c.column, c.row};
    const std::vector<uint8_t> t = text(c.text);
    if (c.jitter)
      effects::write_text_jitter(t.data());
    else
      effects::write_text_screen(t.data());
    EXPECT_EQ(state().cursor.column, c.end_column) << c.name;
    EXPECT_EQ(state().cursor.row, c.end_row) << c.name;
    const uint16_t after = state().random_state;
    state().random_state = 0;  // where the fresh state started
    for (int i = 0; i < c.randoms; ++i) effects::next_random();
    EXPECT_EQ(after, state().random_state) << c.name << ": numbers drawn";
  }
}

TEST_F(TextWriter, ScreenWriterDrawsInkInColour0AtTheCell) {
  ASSERT_TRUE(ink('A', 8, 10) || ink('A', 4, 18)) << "the font's A has no ink";
  std::fill(screen.begin(), screen.end(), 55);
  state().cursor = {2, 8};
  const std::vector<uint8_t> t = text("A$");
  effects::write_text_screen(t.data());
  expect_glyph(screen, 'A', 32, 160, 0, 55, "A at column 2, row 8");
  EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(TextWriter, JitterShiftsEachCharacterByTheNextRandomNumber) {
  // Two writes of the same text from the same cursor land at different offsets, because the
  // random sequence moves on; each character uses its own number, spaces included.
  const std::vector<uint8_t> t = text("W W$");
  for (int pass = 0; pass < 2; ++pass) {
    std::fill(frame.begin(), frame.end(), 0);
    const uint16_t before = state().random_state;
    state().cursor = {0, 3};
    effects::write_text_jitter(t.data());
    state().random_state = before;
    const int shift_first = effects::next_random() & 3;
    effects::next_random();  // the space
    const int shift_third = effects::next_random() & 3;
    std::vector<uint8_t> expected(65536, 0);
    for (int r = 0; r < 20; ++r)
      for (int k = 0; k < 16; ++k)
        if (ink('W', k, r)) {
          expected[(60 + r) * 320 + shift_first + k] = 239;
          expected[(60 + r) * 320 + 32 + shift_third + k] = 239;
        }
    ASSERT_EQ(frame, expected) << "pass " << pass;
  }
}

TEST_F(TextWriter, GlyphsWriteInkOnlyAndOverlapInOneColour) {
  std::fill(frame.begin(), frame.end(), 7);
  effects::draw_glyph_buffer('O', 0);
  effects::draw_glyph_buffer('X', 2);
  for (int r = 0; r < 20; ++r)
    for (int k = 0; k < 18; ++k) {
      const bool o = k < 16 && ink('O', k, r);
      const bool x = k >= 2 && ink('X', k - 2, r);
      ASSERT_EQ(frame[r * 320 + k], (o || x) ? 239 : 7) << k << "," << r;
    }
}

}  // namespace
