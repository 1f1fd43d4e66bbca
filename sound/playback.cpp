/*
 * Turns a loaded module into running output and tears it down again, with failure reported in the
 * carry flag. snd_start settles the rate and ring geometry, rewinds the song and mixes ahead.
 * snd_stop has to precede snd_release, which frees the samples and the DMA buffer.
 */
#include "sound/playback.h"

#include "sound/card_driver.h"
#include "sound/dos_memory.h"
#include "sound/interrupts.h"
#include "sound/mixer.h"
#include "sound/sequencer.h"
#include "sound/state.h"

namespace sound {

namespace {
constexpr int PRIMING_TICKS = 3;

void reset_song(SoundState& s) {
  s.tick_divisor = 20;
  s.tick_countdown = 1;
  s.speed = 6;
  s.tick = 0;
  s.order = 0;
  s.row = 0;
  s.pattern_delay = 0;
  s.pattern_delay_request = 0;
  s.loop_jump = 0;
  s.next_row = 0;
  s.jump_pending = 0;
  s.channels = {};
}
}  // namespace

void snd_start(platform::Regs& regs) {
  SoundState& s = state();
  s.play_state = IDLE;
  if (!s.module.loaded || reset_card()) {
    regs.carry = true;
    return;
  }
  build_volume_table();
  swap_interrupts();
  // Has to precede the geometry, which divides by mix_rate: a rate of 0 becomes 3907 here.
  hold_rate_to_output();
  compute_time_constant();
  compute_output_geometry();
  s.write_pos = s.ring_offset;
  s.mix_end = s.ring_offset;
  reset_song(s);
  s.output_stride = s.stereo_output == 1 ? 4 : 2;
  for (int i = 0; i < PRIMING_TICKS; ++i) {
    seq_tick();
    mix_tick();
  }
  set_time_constant(s.time_constant);
  program_dma(s.dma_segment, s.ring_offset, s.ring_bytes);
  // Set only after priming and DMA setup, because the next mix_tick that sees PRIMED starts the
  // output.
  s.play_state = PRIMED;
  regs.carry = false;
}

void snd_stop(platform::Regs& regs) {
  SoundState& s = state();
  s.play_state = IDLE;
  reset_card();
  swap_interrupts();
  s.chain_countdown = CHAIN_PERIOD;
  regs.carry = false;
}

void free_module_memory() {
  Module& module = state().module;
  dos_free(module.sample_segment);
  dos_free(module.column_segment);
  module.loaded = false;
}

void snd_release(platform::Regs& regs) {
  free_module_memory();
  free_dma_buffer();
  regs.carry = false;
}

}  // namespace sound
