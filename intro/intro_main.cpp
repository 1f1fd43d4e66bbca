// Start-up and shutdown of the presentation. Nothing on this road examines a result: a missing
// card or module leaves the run going (the host side notices music that never starts).
#include "intro/intro_main.h"

#include <cstring>

#include "advert/advert_scene.h"
#include "effects/primitives.h"
#include "effects/state.h"
#include "intro/image.h"
#include "intro/snd_call.h"
#include "intro/timeline.h"
#include "sound/state.h"

namespace intro {

namespace {

IntroState the_state;

constexpr uint8_t END_SCREEN_CURSOR_ROW = 22;

void video_mode(uint8_t mode) {
  platform::Regs r;
  r.ax = mode;
  platform::int86(0x10, r);
}

void call_entry(uint8_t entry) {
  platform::Regs r;
  snd_call(entry, r);
}

void start_up(const platform::Regs& entry) {
  IntroState& s = state();
  s.block_start = entry.ds;

  platform::Regs ignored;
  read_ultrasnd(s.block_start, ignored);

  // The reset reads its port from the sound system's built-in settings; DX and AL only follow
  // the calling convention of the card entries.
  platform::Regs reset;
  reset.dx = s.ultrasnd.port;
  reset.set_al(s.ultrasnd.dma2);
  snd_call(sound::SND_RESET_CARD, reset);

  s.stack_pointer = STACK_SIZE;
  s.block_end = static_cast<uint16_t>(image().stack_segment + (STACK_SIZE >> 4) + 1);
  shrink_program_memory();  // must precede the sound system's allocations

  call_entry(sound::SND_INIT);
  platform::Regs load;
  load.dx = MUSIC_FILE_NAME_OFFSET;  // DS:DX = MUSIC_FILE_NAME; snd_call sets DS
  snd_call(sound::SND_LOAD_MODULE, load);
  call_entry(sound::SND_START);

  video_mode(0x13);
  effects::state().shade_mode = 1;
  effects::set_palette(image().palette_objects());
  effects::bind(platform::mem(image().frame_segment, 0), platform::mem(platform::VGA_SEGMENT, 0),
                platform::mem(image().texture_segment, 0));
  effects::set_position_source([] {
    const MusicPosition p = snd_get_position();
    return effects::Position{p.order, p.row};
  });
}

void shut_down() {
  platform::Regs advert_entry;
  advert_entry.cx = image().sound_segment;
  advert_entry.ds = advert_entry.es = advert_entry.fs = advert_entry.gs = image().data_segment;
  advert::run_advert_scene(advert_entry);
  call_entry(sound::SND_STOP);
  call_entry(sound::SND_RELEASE);

  video_mode(0x03);
  const uint8_t* end_screen = platform::mem(image().data(END_SCREEN_OFFSET));
  uint8_t* text_page = platform::mem(platform::TEXT_SEGMENT, 0);
  for (int i = 0; i < 4000; ++i) text_page[i] = end_screen[i];

  platform::Regs cursor;
  cursor.set_ah(0x02);
  cursor.set_bh(0);
  cursor.set_dh(END_SCREEN_CURSOR_ROW);
  cursor.set_dl(0);
  platform::int86(0x10, cursor);

  platform::Regs terminate;
  terminate.ax = 0x4C00;
  platform::int86(0x21, terminate);
}

}  // namespace

IntroState& state() { return the_state; }
void reset_state() { the_state = IntroState{}; }

void shrink_program_memory() {
  platform::Regs r;
  r.set_ah(0x4A);
  r.es = state().block_start;
  r.bx = static_cast<uint16_t>(state().block_end - state().block_start);
  platform::int86(0x21, r);
}

void intro_main(platform::Regs& entry) {
  start_up(entry);
  run_timeline();
  shut_down();
}

}  // namespace intro
