#include "platform/host/frame_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/host/console_font.h"

namespace {

using namespace platform::host;

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
Rgb at(const RgbImage& img, int x, int y) {
  const uint8_t* p = img.pixel(x, y);
  return {p[0], p[1], p[2]};
}

// A small machine picture: its own DAC, pixels and text page.
struct Screen {
  std::array<uint8_t, 768> dac{};
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64000, 0);
  std::vector<uint8_t> text = std::vector<uint8_t>(4000, 0);
  platform::VideoFrame frame(uint8_t mode, uint64_t number = 0) const {
    platform::VideoFrame f;
    f.number = number;
    f.mode = mode;
    f.pixels = pixels.data();
    f.text = text.data();
    f.dac = dac.data();
    return f;
  }
  void colour(int index, uint8_t r, uint8_t g, uint8_t b) {
    dac[index * 3] = r;
    dac[index * 3 + 1] = g;
    dac[index * 3 + 2] = b;
  }
  void cell(int row, int column, uint8_t code, uint8_t attribute) {
    text[(row * 80 + column) * 2] = code;
    text[(row * 80 + column) * 2 + 1] = attribute;
  }
};

TEST(FrameRender, DacComponentsScaleToEightBitsRounded) {
  const std::pair<uint8_t, uint8_t> cases[] = {{0, 0}, {1, 4}, {2, 8}, {31, 125}, {32, 130}, {62, 251}, {63, 255}};
  for (auto [six, eight] : cases) EXPECT_EQ(dac_to_8bit(six), eight) << int(six);
}

TEST(FrameRender, GraphicsPicturePassesThroughTheDacInsideItsBorder) {
  Screen s;
  s.colour(7, 63, 32, 1);
  s.colour(200, 10, 0, 63);
  s.pixels[0] = 7;                    // top left
  s.pixels[199 * 320 + 319] = 200;    // bottom right
  platform::VideoFrame f = s.frame(0x13);
  f.border = 200;
  RgbImage img;
  render_frame(f, img);
  ASSERT_EQ(img.width, 336);
  ASSERT_EQ(img.height, 210);
  EXPECT_EQ(at(img, GRAPHICS_BORDER_X, GRAPHICS_BORDER_Y), (Rgb{255, 130, 4}));
  EXPECT_EQ(at(img, GRAPHICS_BORDER_X + 319, GRAPHICS_BORDER_Y + 199), (Rgb{40, 0, 255}));
  EXPECT_EQ(at(img, GRAPHICS_BORDER_X + 1, GRAPHICS_BORDER_Y), (Rgb{0, 0, 0}));
  for (auto [x, y] : {std::pair{0, 0}, {GRAPHICS_BORDER_X - 1, 100}, {335, 209}, {168, GRAPHICS_BORDER_Y + 200}}) {
    EXPECT_EQ(at(img, x, y), (Rgb{40, 0, 255})) << x << "," << y;
  }
  // Picture and border together are 4:3 with mode 13h's tall pixels, and so is text mode.
  EXPECT_EQ(frame_width(0x13) * 3 * 5, frame_height(0x13) * 6 * 4);
  EXPECT_EQ(frame_width(0x03) * 3 * 20, frame_height(0x03) * 27 * 4);
}

// Text colours in mode 3: colour c shows DAC entry c; entries above 15 must not matter.
Screen text_screen() {
  Screen s;
  for (int c = 16; c < 256; ++c) s.colour(c, 63, 63, 63);
  for (int c = 0; c < 16; ++c) s.colour(c, static_cast<uint8_t>(c * 4), 0, static_cast<uint8_t>(63 - c * 4));
  return s;
}
Rgb text_colour(int c) { return {dac_to_8bit(static_cast<uint8_t>(c * 4)), 0, dac_to_8bit(static_cast<uint8_t>(63 - c * 4))}; }
Rgb cell_pixel(const RgbImage& img, int row, int column, int x, int line) {
  return at(img, TEXT_BORDER_X + column * CELL_WIDTH + x, TEXT_BORDER_Y + row * CELL_HEIGHT + line);
}

TEST(FrameRender, BlinkAttributeInvertsTheLogoCellsEachHalfPeriod) {
  Screen s = text_screen();
  s.cell(0, 0, 0xDB, 0xC7);  // full block: light grey, red in the off phase
  s.cell(0, 1, 0xDB, 0xF4);  // full block: red, light grey in the off phase
  s.cell(0, 2, 0xDB, 0x47);  // no blink bit: always light grey
  const struct {
    uint64_t frame;
    bool blink_enabled;
    Rgb c7, f4, steady;
  } cases[] = {
      {0, true, text_colour(7), text_colour(4), text_colour(7)},
      {15, true, text_colour(7), text_colour(4), text_colour(7)},
      {16, true, text_colour(4), text_colour(7), text_colour(7)},
      {31, true, text_colour(4), text_colour(7), text_colour(7)},
      {32, true, text_colour(7), text_colour(4), text_colour(7)},
      {16, false, text_colour(7), text_colour(4), text_colour(7)},  // bit 7 is background intensity
  };
  for (const auto& c : cases) {
    platform::VideoFrame f = s.frame(0x03, c.frame);
    f.blink_enabled = c.blink_enabled;
    f.cursor_row = 24;
    f.cursor_column = 79;
    RgbImage img;
    render_frame(f, img);
    ASSERT_EQ(img.width, 756);
    ASSERT_EQ(img.height, 420);
    EXPECT_EQ(cell_pixel(img, 0, 0, 3, 8), c.c7) << c.frame;
    EXPECT_EQ(cell_pixel(img, 0, 1, 3, 8), c.f4) << c.frame;
    EXPECT_EQ(cell_pixel(img, 0, 2, 3, 8), c.steady) << c.frame;
  }
}

TEST(FrameRender, BackgroundHasSixteenColoursOnlyWithoutBlink) {
  Screen s = text_screen();
  s.cell(3, 3, ' ', 0xC0);
  platform::VideoFrame f = s.frame(0x03);
  RgbImage img;
  render_frame(f, img);
  EXPECT_EQ(cell_pixel(img, 3, 3, 4, 4), text_colour(4));
  f.blink_enabled = false;
  render_frame(f, img);
  EXPECT_EQ(cell_pixel(img, 3, 3, 4, 4), text_colour(12));
}

TEST(FrameRender, NinthColumnRepeatsOnlyLineDrawingCharacters) {
  Screen s = text_screen();
  s.cell(1, 0, 0xDB, 0x0F);  // full block: joins its neighbour
  s.cell(1, 1, 0xC4, 0x0F);  // horizontal line: joins its neighbour
  s.cell(1, 2, 0xB0, 0x0F);  // light shade, outside C0h-DFh: a gap column
  platform::VideoFrame f = s.frame(0x03);
  RgbImage img;
  render_frame(f, img);
  EXPECT_EQ(cell_pixel(img, 1, 0, 8, 8), text_colour(15));
  int line_row = 0;  // a line of the horizontal-line glyph that is lit in its last column
  while (line_row < 16 && !(CONSOLE_FONT[0xC4][line_row] & 1)) ++line_row;
  ASSERT_LT(line_row, 16);
  EXPECT_EQ(cell_pixel(img, 1, 1, 8, line_row), text_colour(15));
  for (int line = 0; line < 16; ++line) EXPECT_EQ(cell_pixel(img, 1, 2, 8, line), text_colour(0)) << line;
}

TEST(FrameRender, CursorIsAnUnderlineThatBlinksInTheCellsForeground) {
  Screen s = text_screen();
  s.cell(22, 0, ' ', 0x0E);
  for (auto [frame, shown] : {std::pair{uint64_t{0}, true}, {7, true}, {8, false}, {16, true}}) {
    platform::VideoFrame f = s.frame(0x03, frame);
    f.cursor_row = 22;
    f.cursor_column = 0;
    RgbImage img;
    render_frame(f, img);
    EXPECT_EQ(cell_pixel(img, 22, 0, 0, 13), shown ? text_colour(14) : text_colour(0)) << frame;
    EXPECT_EQ(cell_pixel(img, 22, 0, 8, 14), shown ? text_colour(14) : text_colour(0)) << frame;
    EXPECT_EQ(cell_pixel(img, 22, 0, 0, 12), text_colour(0)) << frame;
    EXPECT_EQ(cell_pixel(img, 22, 0, 0, 15), text_colour(0)) << frame;
  }
}

TEST(FrameRender, CursorCoversTheLinesItsRegistersNameOrNoneWhenHidden) {
  struct Case {
    const char* name;
    uint8_t start, end;
    int first, last;  // lines lit; first > last: none
  };
  for (const Case& c : {Case{"block", 0x00, 0x0F, 0, 15}, Case{"one line", 0x07, 0x07, 7, 7},
                        Case{"skew bits ignored", 0x02, 0x64, 2, 4}, Case{"off bit", 0x2D, 0x0E, 1, 0},
                        Case{"start after end", 0x0E, 0x0D, 1, 0}}) {
    Screen s = text_screen();
    s.cell(3, 5, ' ', 0x0F);
    platform::VideoFrame f = s.frame(0x03);
    f.cursor_row = 3;
    f.cursor_column = 5;
    f.cursor_start = c.start;
    f.cursor_end = c.end;
    RgbImage img;
    render_frame(f, img);
    for (int line = 0; line < 16; ++line) {
      const bool lit = line >= c.first && line <= c.last;
      EXPECT_EQ(cell_pixel(img, 3, 5, 4, line), lit ? text_colour(15) : text_colour(0)) << c.name << " line " << line;
    }
  }
}

TEST(FrameRender, FontFollowsCodePage437) {
  // A few shapes that only come out right when the glyphs are in code page 437 order.
  EXPECT_EQ(CONSOLE_FONT[0xDB][0], 0xFF);                       // full block
  EXPECT_EQ(CONSOLE_FONT[0xDB][15], 0xFF);
  EXPECT_EQ(CONSOLE_FONT[0xDF][0], 0xFF);                       // upper half block
  EXPECT_EQ(CONSOLE_FONT[0xDF][15], 0x00);
  EXPECT_EQ(CONSOLE_FONT[0xDC][0], 0x00);                       // lower half block
  EXPECT_EQ(CONSOLE_FONT[0xDC][15], 0xFF);
  EXPECT_EQ(CONSOLE_FONT[0xDD][8], 0xF0);                       // left half block
  EXPECT_EQ(CONSOLE_FONT[0x20], Glyph{});                       // space
  EXPECT_EQ(CONSOLE_FONT[0x00], Glyph{});                       // code 0 draws blank
  EXPECT_NE(CONSOLE_FONT[0x0E], Glyph{});                       // the double note
  EXPECT_NE(CONSOLE_FONT[0xFE], Glyph{});                       // the small square
  EXPECT_NE(CONSOLE_FONT['A'], CONSOLE_FONT['B']);
}

TEST(FrameRender, SharpScalingRepeatsPixelsAndBlendsOnlyTheirSeams) {
  RgbImage in;
  in.resize(2, 1);
  in.pixel(0, 0)[0] = 200;  // red | black
  RgbImage out;
  scale_sharp(in, 8, 3, out);  // a whole multiple: nothing blended
  for (int x = 0; x < 8; ++x) EXPECT_EQ(at(out, x, 1).r, x < 4 ? 200 : 0) << x;
  scale_sharp(in, 9, 2, out);  // 4x repeated then 8 -> 9: one seam pixel mixes
  int mixed = 0;
  for (int x = 0; x < 9; ++x) {
    const uint8_t r = at(out, x, 0).r;
    if (r != 0 && r != 200) ++mixed;
  }
  EXPECT_LE(mixed, 1);
  EXPECT_EQ(at(out, 0, 0).r, 200);
  EXPECT_EQ(at(out, 8, 0).r, 0);
}

// The scaler by its definition, one output pixel at a time: each source pixel repeated the
// smallest whole number of times that reaches the target, then sampled linearly at the target
// pixel's centre, with weights in 256ths and the sum rounded once.
Rgb sharp_by_definition(const RgbImage& in, int out_width, int out_height, int x, int y) {
  struct Tap {
    int first, second, weight;
  };
  auto tap = [](int in_size, int out_size, int i) {
    const int repeat = std::max(1, (out_size + in_size - 1) / in_size);
    const double big = static_cast<double>(in_size) * repeat;
    const double p = std::clamp((i + 0.5) * big / out_size - 0.5, 0.0, big - 1.0);
    const int lower = static_cast<int>(p);
    const int upper = std::min(lower + 1, static_cast<int>(big) - 1);
    return Tap{lower / repeat, upper / repeat, static_cast<int>((p - lower) * 256.0 + 0.5)};
  };
  const Tap tx = tap(in.width, out_width, x), ty = tap(in.height, out_height, y);
  uint8_t c[3];
  for (int k = 0; k < 3; ++k) {
    auto across = [&](int row) {
      return in.pixel(tx.first, row)[k] * (256 - tx.weight) + in.pixel(tx.second, row)[k] * tx.weight;
    };
    c[k] = static_cast<uint8_t>((across(ty.first) * (256 - ty.weight) + across(ty.second) * ty.weight + 32768) >> 16);
  }
  return {c[0], c[1], c[2]};
}

TEST(FrameRender, SharpScalingMatchesItsDefinitionAtEveryExportSize) {
  struct Case {
    int in_w, in_h, out_w, out_h;
  };
  const Case cases[] = {
      {336, 210, 672, 420},   // mode 13h at the default video scale: whole pixels, nothing blended
      {756, 420, 672, 420},   // text mode at the same size: narrowed, not repeated
      {336, 210, 960, 720},   // the window at its default scale
      {756, 420, 960, 720},
      {336, 210, 640, 480},
      {336, 210, 1280, 960},
      {7, 5, 7, 5},           // the same size
      {5, 3, 16, 13},         // several output rows per source row, uneven
  };
  for (const Case& c : cases) {
    RgbImage in;
    in.resize(c.in_w, c.in_h);
    uint32_t noise = 12345;
    for (uint8_t& v : in.rgb) {
      noise = noise * 1103515245u + 12345u;
      v = static_cast<uint8_t>(noise >> 24);
    }
    RgbImage out;
    scale_sharp(in, c.out_w, c.out_h, out);
    int wrong = 0;
    for (int y = 0; y < c.out_h; ++y) {
      for (int x = 0; x < c.out_w; ++x) wrong += !(at(out, x, y) == sharp_by_definition(in, c.out_w, c.out_h, x, y));
    }
    EXPECT_EQ(wrong, 0) << c.in_w << "x" << c.in_h << " -> " << c.out_w << "x" << c.out_h;
  }
}

}  // namespace
