// What the VGA puts on the monitor for one frame: the picture with the overscan border around
// it, in the mode's own pixels (mode 13h: 320x200, text mode: 720x400 of 9x16 cells).
//
// The border is sized so that picture and border together fill a 4:3 screen when each pixel
// gets its mode's shape (mode 13h pixels are 1.2 times as high as wide, text pixels 1.35):
// mode 13h frames are 336x210, text frames 756x420. Stretched to any 4:3 size they show the
// picture as a monitor of the period did.
#pragma once

#include <cstdint>

#include "platform/host/rgb_image.h"
#include "platform/machine.h"

namespace platform::host {

constexpr int GRAPHICS_WIDTH = 320, GRAPHICS_HEIGHT = 200;
constexpr int GRAPHICS_BORDER_X = 8, GRAPHICS_BORDER_Y = 5;
constexpr int TEXT_COLUMNS = 80, TEXT_ROWS = 25;
constexpr int CELL_WIDTH = 9, CELL_HEIGHT = 16;
constexpr int TEXT_WIDTH = TEXT_COLUMNS * CELL_WIDTH, TEXT_HEIGHT = TEXT_ROWS * CELL_HEIGHT;
constexpr int TEXT_BORDER_X = 18, TEXT_BORDER_Y = 10;

// The attribute blink and the cursor blink count displayed frames (70 a second).
constexpr uint64_t ATTRIBUTE_BLINK_FRAMES = 32;  // 16 frames on, 16 off
constexpr uint64_t CURSOR_BLINK_FRAMES = 16;     // 8 frames shown, 8 hidden

// Text colour c shows DAC entry c: the VGA does not pass the picture through its attribute
// palette registers (see platform/vga.h). The cursor covers the lines of its cell that the
// frame's cursor registers name, and none while they hide it.

// A 6-bit DAC component on an 8-bit display: v * 255 / 63, rounded to nearest.
constexpr uint8_t dac_to_8bit(uint8_t v) {
  return static_cast<uint8_t>(((v & 0x3Fu) * 255u + 31u) / 63u);
}
constexpr bool attribute_blink_on(uint64_t frame_number) {
  return frame_number % ATTRIBUTE_BLINK_FRAMES < ATTRIBUTE_BLINK_FRAMES / 2;
}
constexpr bool cursor_shown(uint64_t frame_number) {
  return frame_number % CURSOR_BLINK_FRAMES < CURSOR_BLINK_FRAMES / 2;
}

// Size of the rendered frame for a video mode.
int frame_width(uint8_t mode);
int frame_height(uint8_t mode);

// The frame as the VGA scans it out, border included.
void render_frame(const VideoFrame& frame, RgbImage& out);

// Scale to a 4:3 (or any) size without blur: each source pixel is first repeated a whole
// number of times (the smallest that reaches the target size), then the result is resampled
// linearly to the target, so only the seams between source pixels are blended.
void scale_sharp(const RgbImage& in, int out_width, int out_height, RgbImage& out);

// The 4:3 size of a presentation at `scale` (320x240 per unit).
constexpr int display_width(int scale) { return 320 * scale; }
constexpr int display_height(int scale) { return 240 * scale; }

// A video file's frame size at `scale`: the mode 13h frame, border included, with every pixel
// repeated `scale` times each way (672x420 at 2). The graphics screens, nearly all of the
// presentation, then need nothing blended: each pixel stays a block of one colour, which is
// crisp and cheap to encode. The file names a sample aspect ratio that shows it at 4:3
// (mode 13h pixels are 1.2 times as high as wide); text screens are scaled sharp into it.
constexpr int video_width(int scale) { return (GRAPHICS_WIDTH + 2 * GRAPHICS_BORDER_X) * scale; }
constexpr int video_height(int scale) { return (GRAPHICS_HEIGHT + 2 * GRAPHICS_BORDER_Y) * scale; }

}  // namespace platform::host
