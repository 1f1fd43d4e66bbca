// The three picture variants: coverage, the order of overlapping draws, and no transparency.
#include <gtest/gtest.h>

#include <vector>

#include "effects/pictures.h"
#include "effects/state.h"
#include "plain_buffers.h"

namespace {

// Builds small pictures in memory, a width byte and a height byte followed by the pixels row by
// row, and draws them into the frame buffer at an offset made from a column and a row. The three
// draw functions differ only in how often a pixel is repeated across and down. Every pixel of the
// visible frame is checked for coverage, and overlapping draws show that the later one replaces
// the earlier, colour 0 included.
std::vector<uint8_t> picture(int width, int height, uint8_t (*pixel)(int x, int y)) {
  std::vector<uint8_t> p{static_cast<uint8_t>(width), static_cast<uint8_t>(height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.push_back(pixel(x, y));
  return p;
}

uint8_t pattern(int x, int y) { return static_cast<uint8_t>(1 + x * 3 + y * 5); }

class Pictures : public PlainBuffers {};

TEST_F(Pictures, VariantsCoverTheirMagnifiedArea) {
  struct Case {
    const char* name;
    void (*draw)(const uint8_t*, uint16_t);
    int width, height, x0, y0, x_scale, y_scale;
  };
  // The doubled picture covers 97 * 2 = 194 columns and 100 * 2 = 200 rows, so it reaches exactly
  // the bottom of the screen.
  const Case cases[] = {
      {"1:1", effects::draw_picture, 12, 47, 250, 100, 1, 1},
      {"tall", effects::draw_picture_tall, 177, 29, 70, 70, 1, 2},
      {"double at 0 fills columns 0-193", effects::draw_picture_double, 97, 100, 0, 0, 2, 2},
  };
  for (const Case& c : cases) {
    SetUp();
    std::fill(frame.begin(), frame.end(), 200);
    const std::vector<uint8_t> p = picture(c.width, c.height, pattern);
    c.draw(p.data(), effects::frame_offset(c.x0, c.y0));
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const int px = (x - c.x0) / c.x_scale, py = (y - c.y0) / c.y_scale;
        // The comparisons with x0 and y0 are needed because integer division cuts toward zero:
        // with scale 2, one pixel left of the picture gives -1 / 2 = 0, which would pass for
        // column 0.
        const bool inside = x >= c.x0 && y >= c.y0 && px < c.width && py < c.height;
        ASSERT_EQ(frame_at(x, y), inside ? pattern(px, py) : 200) << c.name << " " << x << "," << y;
      }
    }
  }
}

TEST_F(Pictures, LaterDrawsOverwriteEarlierOnesWholly) {
  const std::vector<uint8_t> ones = picture(12, 47, [](int, int) -> uint8_t { return 1; });
  const std::vector<uint8_t> zeros = picture(12, 47, [](int, int) -> uint8_t { return 0; });
  struct Case {
    const char* name;
    int first_row, second_row;
    std::vector<int> rows_of_first;
  };
  // Each picture is 47 rows high. Drawn at 100 and then 102, the second covers rows 102-148 and
  // leaves 100-101; drawn at 102 and then 100, it covers 100-146 and leaves 147-148.
  const Case cases[] = {
      {"down by two keeps rows 100-101", 100, 102, {100, 101}},
      {"up by two keeps rows 147-148", 102, 100, {147, 148}},
  };
  for (const Case& c : cases) {
    SetUp();
    std::fill(frame.begin(), frame.end(), 9);
    effects::draw_picture(ones.data(), effects::frame_offset(250, c.first_row));
    effects::draw_picture(zeros.data(), effects::frame_offset(250, c.second_row));
    for (int y = 99; y <= 150; ++y) {
      const bool first = std::find(c.rows_of_first.begin(), c.rows_of_first.end(), y) !=
                         c.rows_of_first.end();
      const bool second = y >= c.second_row && y < c.second_row + 47;
      const uint8_t expected = first ? 1 : (second ? 0 : 9);  // colour 0 is drawn, not skipped
      // Column 255 stands for the whole row, as both pictures cover columns 250-261.
      EXPECT_EQ(frame_at(255, y), expected) << c.name << " row " << y;
    }
  }
}

}  // namespace
