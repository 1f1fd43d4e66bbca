// The end screen's fixed cells: what the layout promises about colours and positions.
#include <gtest/gtest.h>

#include "assets/end_screen.h"

namespace {

// The screen is 80 cells a row, two bytes a cell, the character first and its attribute second.
// Row 19, column 0 is at byte 3040, with its attribute at 3041.
uint8_t ch(int row, int column) { return assets::END_SCREEN[static_cast<size_t>((row * 80 + column) * 2)]; }
uint8_t attr(int row, int column) { return assets::END_SCREEN[static_cast<size_t>((row * 80 + column) * 2 + 1)]; }

// DBh is the full block, so a cell shows only its foreground colour. C7h and F4h both have the
// blink bit set and hold the same two colours, 7 and 4, with foreground and background exchanged.
TEST(EndScreen, LogoRowsAreBlocksInTheTwoBlinkingColours) {
  for (int row = 0; row < 18; ++row)
    for (int c = 0; c < 80; ++c) {
      EXPECT_EQ(ch(row, c), 0xDB);
      EXPECT_TRUE(attr(row, c) == 0xC7 || attr(row, c) == 0xF4) << row << "," << c;
    }
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(attr(0, c), 0xC7);
    EXPECT_EQ(attr(8, c), 0xC7);
    EXPECT_EQ(attr(9, c), 0xF4);
    EXPECT_EQ(attr(17, c), 0xF4);
  }
  // The first line's letters stand between columns 13 and 77 and reach both.
  int first = 80, last = -1;
  // In the upper half the letters are the F4h cells on a C7h ground. The starting values 80 and -1
  // fail the checks below if no such cell is found.
  for (int row = 1; row <= 7; ++row)
    for (int c = 0; c < 80; ++c)
      if (attr(row, c) == 0xF4) {
        first = std::min(first, c);
        last = std::max(last, c);
      }
  EXPECT_EQ(first, 13);
  EXPECT_EQ(last, 77);
}

TEST(EndScreen, TextBlocksAreLetterSpacedAndPlaced) {
  EXPECT_EQ(ch(19, 0), 'A');
  EXPECT_EQ(attr(19, 0), 0x0F);
  for (int c = 0; c < 10; c += 2) EXPECT_EQ(attr(20, c), 0x01);  // the makers' name in blue
  EXPECT_EQ(ch(21, 18), 'n');                                    // "production" ends at column 18
  // Spaced two columns apart, these rows start at columns 53, 45 and 51 and all end at column 59,
  // just before the blank column 60.
  const uint8_t code[] = {0x63, 0x30, 0xEB, 0xEE};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ch(19, 53 + 2 * i), code[i]);
  const uint8_t graphics[] = {0x67, 0x72, 0xE0, 0x70, 0x48, 0xAD, 0x43, 0x73};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ch(20, 45 + 2 * i), graphics[i]);
  const uint8_t music[] = {0x0E, 0x75, 0x24, 0x69, 0x9B};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ch(21, 51 + 2 * i), music[i]);
  for (int row = 19; row <= 21; ++row) {
    EXPECT_EQ(ch(row, 61), 0xFE);
    EXPECT_EQ(attr(row, 61), 0x01);
    EXPECT_EQ(attr(row, 62), 0x01);
    EXPECT_EQ(attr(row, 63), 0x0C);
    EXPECT_EQ(ch(row, 60), ' ');
  }
  for (int row : {18, 22, 23, 24})
    for (int c = 0; c < 80; ++c) {
      EXPECT_EQ(ch(row, c), ' ');
      EXPECT_EQ(attr(row, c), 0x0F);
    }
}

}  // namespace
