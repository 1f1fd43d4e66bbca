/*
 * Draws a video frame as an RGB image and scales such images to other sizes. render_frame sizes
 * the image for the mode, fills all of it with the border colour and then draws the graphics or
 * text picture over the middle. Colours come from the frame's own DAC table. scale_sharp works
 * separately on any finished image: it computes source pixels and weights for each axis once, then
 * blends across and down.
 */
#include "platform/host/frame_render.h"

#include <algorithm>
#include <vector>

#include "platform/host/console_font.h"

namespace platform::host {

namespace {

struct Colour {
  uint8_t r, g, b;
};

Colour dac_colour(const uint8_t* dac, uint8_t index) {
  const uint8_t* c = dac + index * 3;
  return {dac_to_8bit(c[0]), dac_to_8bit(c[1]), dac_to_8bit(c[2])};
}

void put(uint8_t* p, Colour c) {
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

void fill_border(RgbImage& out, Colour c) {
  for (size_t i = 0; i < out.rgb.size(); i += 3) put(out.rgb.data() + i, c);
}

void render_graphics(const VideoFrame& frame, RgbImage& out) {
  Colour palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = dac_colour(frame.dac, static_cast<uint8_t>(i));
  for (int y = 0; y < GRAPHICS_HEIGHT; ++y) {
    const uint8_t* src = frame.pixels + y * GRAPHICS_WIDTH;
    uint8_t* dst = out.pixel(GRAPHICS_BORDER_X, GRAPHICS_BORDER_Y + y);
    for (int x = 0; x < GRAPHICS_WIDTH; ++x, dst += 3) put(dst, palette[src[x]]);
  }
}

// Codes C0h-DFh are the line-drawing characters: the VGA repeats their eighth pixel column in
// the ninth so that lines and blocks join; all other characters get a background ninth column.
bool extends_ninth_column(uint8_t code) { return code >= 0xC0 && code <= 0xDF; }

void render_text(const VideoFrame& frame, RgbImage& out) {
  Colour colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = dac_colour(frame.dac, static_cast<uint8_t>(i));
  const bool blink_on = attribute_blink_on(frame.number);
  for (int row = 0; row < TEXT_ROWS; ++row) {
    for (int column = 0; column < TEXT_COLUMNS; ++column) {
      const uint8_t code = frame.text[(row * TEXT_COLUMNS + column) * 2];
      const uint8_t attribute = frame.text[(row * TEXT_COLUMNS + column) * 2 + 1];
      uint8_t foreground = attribute & 0x0F;
      uint8_t background = attribute >> 4;
      if (frame.blink_enabled) {
        // With blinking enabled, attribute bit 7 no longer counts towards the background, which
        // leaves eight background colours. In the off phase the character is hidden by drawing it
        // in its background colour.
        background &= 0x07;
        if ((attribute & 0x80) && !blink_on) foreground = background;
      }
      const bool cursor_here = row == frame.cursor_row && column == frame.cursor_column &&
                               frame.cursor_visible() && cursor_shown(frame.number);
      const Glyph& glyph = CONSOLE_FONT[code];
      for (int line = 0; line < CELL_HEIGHT; ++line) {
        unsigned bits = glyph[line];
        // The shift makes room for the ninth column in bit 0. A row of 01h becomes 003h for code
        // C4h, whose last pixel is repeated, but 002h for a letter.
        bits = (bits << 1) | (extends_ninth_column(code) ? (bits & 1) : 0);  // 9 pixel columns
        if (cursor_here && line >= frame.cursor_first_line() && line <= frame.cursor_last_line()) bits = 0x1FF;
        uint8_t* dst = out.pixel(TEXT_BORDER_X + column * CELL_WIDTH,
                                 TEXT_BORDER_Y + row * CELL_HEIGHT + line);
        for (int x = 0; x < CELL_WIDTH; ++x, dst += 3) {
          const bool lit = (bits >> (CELL_WIDTH - 1 - x)) & 1;
          put(dst, colours[lit ? foreground : background]);
        }
      }
    }
  }
}

// One axis of the sharp scaler: for each target position, the two source pixels it lies
// between and the weight (0-256) of the second.
struct Tap {
  int first, second, weight;
};

// Scaling 336 to 640 gives repeat 2 and 672 repeated pixels. Target 0 lies at 0.025, between
// repeated pixels 0 and 1, which are both source pixel 0, so nothing is blended. Target 1 lies at
// 1.075, between repeated pixels 1 and 2, so source pixel 1 gets weight 19 of 256.
std::vector<Tap> sharp_taps(int in_size, int out_size) {
  const int repeat = std::max(1, (out_size + in_size - 1) / in_size);
  const double big = static_cast<double>(in_size) * repeat;
  std::vector<Tap> taps(static_cast<size_t>(out_size));
  for (int i = 0; i < out_size; ++i) {
    double p = (i + 0.5) * big / out_size - 0.5;
    // The outermost targets can fall half a pixel outside the source; clamping keeps both indices
    // in range.
    p = std::clamp(p, 0.0, big - 1.0);
    const int lower = static_cast<int>(p);
    const int upper = std::min(lower + 1, static_cast<int>(big) - 1);
    const int weight = static_cast<int>((p - lower) * 256.0 + 0.5);
    taps[static_cast<size_t>(i)] = {lower / repeat, upper / repeat, weight};
  }
  return taps;
}

}  // namespace

int frame_width(uint8_t mode) {
  return mode == 0x13 ? GRAPHICS_WIDTH + 2 * GRAPHICS_BORDER_X : TEXT_WIDTH + 2 * TEXT_BORDER_X;
}
int frame_height(uint8_t mode) {
  return mode == 0x13 ? GRAPHICS_HEIGHT + 2 * GRAPHICS_BORDER_Y : TEXT_HEIGHT + 2 * TEXT_BORDER_Y;
}

void render_frame(const VideoFrame& frame, RgbImage& out) {
  const int w = frame_width(frame.mode), h = frame_height(frame.mode);
  // An image that already has the right size keeps its buffer, so callers can reuse one from frame
  // to frame.
  if (out.width != w || out.height != h) out.resize(w, h);
  fill_border(out, dac_colour(frame.dac, frame.border));
  if (frame.mode == 0x13) {
    render_graphics(frame, out);
  } else {
    render_text(frame, out);
  }
}

// in and out must be different images, because out is resized and written while in is still being
// read.
void scale_sharp(const RgbImage& in, int out_width, int out_height, RgbImage& out) {
  if (out.width != out_width || out.height != out_height) out.resize(out_width, out_height);
  const std::vector<Tap> xs = sharp_taps(in.width, out_width);
  const std::vector<Tap> ys = sharp_taps(in.height, out_height);
  // Each source row is scaled across once and kept while the output rows that lie between it
  // and its neighbour are blended: output rows come in order, so two rows of cache suffice.
  const size_t row_size = static_cast<size_t>(out_width) * 3;
  std::vector<uint32_t> cache[2] = {std::vector<uint32_t>(row_size), std::vector<uint32_t>(row_size)};
  int cached[2] = {-1, -1};
  // Returns source row y scaled across, from the cache if it is there. keep names the other row
  // the current output row needs; its slot is not overwritten, so the pointer a stays valid while
  // b is fetched. Values stay multiplied by 256 to save the rounding for the end.
  auto across = [&](int y, int keep) -> const uint32_t* {
    for (int slot = 0; slot < 2; ++slot) {
      if (cached[slot] == y) return cache[slot].data();
    }
    const int slot = cached[0] == keep ? 1 : 0;
    uint32_t* row = cache[slot].data();
    const uint8_t* src = in.pixel(0, y);
    for (int x = 0; x < out_width; ++x, row += 3) {
      const Tap& t = xs[static_cast<size_t>(x)];
      const uint8_t* a = src + t.first * 3;
      const uint8_t* b = src + t.second * 3;
      const uint32_t wa = static_cast<uint32_t>(256 - t.weight), wb = static_cast<uint32_t>(t.weight);
      row[0] = a[0] * wa + b[0] * wb;
      row[1] = a[1] * wa + b[1] * wb;
      row[2] = a[2] * wa + b[2] * wb;
    }
    cached[slot] = y;
    return cache[slot].data();
  };
  for (int y = 0; y < out_height; ++y) {
    const Tap& t = ys[static_cast<size_t>(y)];
    const uint32_t* a = across(t.first, t.second);
    const uint32_t* b = across(t.second, t.first);
    const uint32_t wa = static_cast<uint32_t>(256 - t.weight), wb = static_cast<uint32_t>(t.weight);
    uint8_t* dst = out.pixel(0, y);
    // Each pair of weights adds up to 256, so the sum is the colour times 65536. Adding 32768
    // rounds to nearest, and the largest case, 255 * 65536 + 32768, fits in 32 bits and shifts
    // down to 255.
    for (size_t i = 0; i < row_size; ++i) dst[i] = static_cast<uint8_t>((a[i] * wa + b[i] * wb + 32768) >> 16);
  }
}

}  // namespace platform::host
