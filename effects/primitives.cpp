#include "effects/primitives.h"

#include <cstring>

#include "effects/state.h"

namespace effects {

namespace {

constexpr uint16_t INPUT_STATUS_PORT = 0x3DA;
constexpr uint8_t RETRACE_BIT = 0x08;
constexpr uint8_t VIDEO_BIOS = 0x10;

bool in_retrace() { return (platform::in8(INPUT_STATUS_PORT) & RETRACE_BIT) != 0; }

}  // namespace

// The copies run between two platform calls, so nothing can observe their order: a block copy
// shows the same as the 16000 ascending 32-bit moves.
void present_frame() { std::memcpy(state().screen, state().frame, FRAME_BYTES); }

void grab_screen() { std::memcpy(state().frame, state().screen, FRAME_BYTES); }

void clear_frame(uint8_t value) { std::memset(state().frame, value, FRAME_BYTES); }

void wait_retrace() {
  // A retrace already running does not count: wait for its end first.
  while (in_retrace()) {
  }
  while (!in_retrace()) {
  }
}

void set_palette(platform::FarPtr palette) {
  platform::Regs r;
  r.ax = 0x1012;
  r.bx = 0;
  r.cx = 256;
  r.es = palette.segment;
  r.dx = palette.offset;
  platform::int86(VIDEO_BIOS, r);
}

void set_colour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  platform::Regs r;
  r.ax = 0x1010;
  r.bx = index;
  r.set_dh(red);
  r.set_ch(green);
  r.set_cl(blue);
  platform::int86(VIDEO_BIOS, r);
}

void set_border(uint8_t colour) {
  platform::Regs r;
  r.ax = 0x1001;
  r.set_bh(colour);
  platform::int86(VIDEO_BIOS, r);
}

}  // namespace effects
