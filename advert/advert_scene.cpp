#include "advert/advert_scene.h"

#include "advert/advert_state.h"
#include "advert/background.h"
#include "advert/ball_word.h"
#include "advert/panel.h"
#include "effects/primitives.h"
#include "platform/arith.h"

namespace advert {

namespace {

constexpr uint16_t ENTRY_TABLE_OFFSET = 0x100;
constexpr uint8_t GET_POSITION = 13;
constexpr int PANEL_START_ROW = 150;
// A frame every retrace: the scene draws the whole screen anyway, its rotozoom turns smoothly,
// and its text stream shows twice as many pages in the music's time as at 35 frames a second.
constexpr unsigned FRAME_RETRACES = 1;

struct Binding {
  uint16_t texture_segment = 0;
  platform::FarPtr palette{};
  uint16_t data_segment = 0;
};
Binding binding;

struct Position {
  uint8_t order;
  uint16_t row;
};

Position read_position() {
  platform::Regs r;
  advert_snd_call(GET_POSITION, r);
  return {r.al(), r.bx};
}

// The overscan register straight through the attribute controller, the display left on.
void set_border_by_port(uint8_t colour) {
  (void)platform::in8(0x3DA);
  platform::out8(0x3C0, 0x31);
  platform::out8(0x3C0, colour);
}

void frame() {
  AdvertState& s = state();
  move_panel();
  draw_panel_strips();
  move_drift_dots();
  scroll_panel();
  rotate_dot_word();
  copy_panel_to_texture(panel_row());
  draw_advert_roto();
  erase_balls();
  project_dot_word();
  draw_balls();
  copy_panel_to_texture(180 - panel_row());  // the mirrored copy
  if (s.roto.animating == 1) step_advert_roto();
  morph_dot_word();
  // Nothing in the scene waits for the retrace; the machine paces its frames.
  platform::pace_frame(FRAME_RETRACES);
}

}  // namespace

void bind(uint16_t texture_segment, platform::FarPtr palette) {
  binding.texture_segment = texture_segment;
  binding.palette = palette;
}

void advert_snd_call(uint8_t entry, platform::Regs& regs) {
  const uint16_t ds = regs.ds, es = regs.es, fs = regs.fs, gs = regs.gs;
  regs.ds = binding.data_segment;
  platform::call_far({static_cast<uint16_t>(ENTRY_TABLE_OFFSET + 4 * entry), state().sound_handle}, regs);
  regs.ds = ds, regs.es = es, regs.fs = fs, regs.gs = gs;
}

void run_advert_scene(platform::Regs& entry) {
  AdvertState& s = state();
  s.sound_handle = entry.cx;
  binding.data_segment = entry.ds;
  s.texture = platform::mem(binding.texture_segment, 0);
  s.screen = platform::mem(platform::VGA_SEGMENT, 0);
  platform::mark("advert");

  effects::set_palette(binding.palette);
  set_border_by_port(0xFF);
  build_advert_texture();
  s.panel_offset = static_cast<uint16_t>(PANEL_START_ROW * 256);
  fill_advert_bands();
  s.stream_position = 0;

  for (;;) {
    advance_advert_text();
    frame();
    frame();
    const Position p = read_position();
    if (p.order >= 16) s.roto.animating = 1;
    if (p.order >= 19) s.roto.angle_step = platform::signed16(s.roto.angle_step + 1);
    if (p.order >= 21) {
      s.roto.zoom_limit = 9000;
      s.roto.zoom_step = 106;
    }
    const Position end = read_position();
    if (end.order >= 21 && end.row >= 57) return;
  }
}

}  // namespace advert
