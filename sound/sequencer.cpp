#include "sound/sequencer.h"

#include <algorithm>

#include "sound/commands.h"
#include "sound/loader.h"
#include "sound/period_table.h"

namespace sound {

namespace {

constexpr uint8_t ORDER_MASK = ORDER_SLOTS - 1;
constexpr uint16_t NOTE_MASK = 0x0FFF;
constexpr uint16_t LOOPED_MIN_BYTES = 8;
constexpr uint8_t WAVE_VIBRATO_RESTART = 0x04;
constexpr uint8_t WAVE_TREMOLO_RESTART = 0x40;

std::function<void()>& tick_observer() {
  static std::function<void()> observer;
  return observer;
}

int active_channels() { return std::min<int>(state().channel_count, MAX_CHANNELS); }

void select_sample(ChannelState& ch, uint8_t number) {
  const SampleInfo& sample = state().module.samples[number - 1];
  ch.sample_number = number;
  ch.sample_data = sample.data;
  ch.sample_length = sample.length;
  ch.finetune = sample.finetune;
  ch.volume = sample.volume;
  ch.output_volume = sample.volume;
  // The loop end is taken to 16 bits; a loop that wraps there would have its end below its start
  // and never let the voice leave its end handling, so it plays as not looped.
  const uint16_t loop_end = static_cast<uint16_t>(sample.loop_start + sample.loop_length);
  if (sample.loop_length >= LOOPED_MIN_BYTES && loop_end > sample.loop_start) {
    ch.loop_start = sample.loop_start;
    ch.loop_end = loop_end;
    ch.end = loop_end;
  } else {
    ch.loop_start = 0;
    ch.loop_end = 0;
  }
}

// Channel c's cell of the current row in `order`: the order the row started in, even after a
// position jump on an earlier channel of the row has changed the song's order (the jump takes
// effect at the row's end). The maps hold 128 orders.
void read_row(int c, uint8_t order) {
  SoundState& s = state();
  ChannelState& ch = s.channels[c];
  const uint8_t column = s.module.column_maps[c][order & ORDER_MASK];
  const uint8_t* cell = platform::mem(s.module.column_segment,
                                      static_cast<uint16_t>(column * COLUMN_BYTES + s.row * CELL_BYTES));
  const uint16_t note_word = static_cast<uint16_t>(cell[0] | (cell[1] << 8));
  ch.note = note_word & NOTE_MASK;
  ch.command = static_cast<uint8_t>(note_word >> 12);
  ch.parameter = cell[3];
  // Sample numbers above 31 lie outside the format: such a cell selects nothing.
  const uint8_t sample = cell[2];
  if (sample != 0 && sample <= SAMPLE_SLOTS) select_sample(ch, sample);

  if (ch.note != 0) {
    const uint8_t extended = ch.parameter >> 4;
    if (ch.command == CMD_EXTENDED && extended == EXT_FINETUNE) ch.finetune = ch.parameter & 0x0F;
    if (ch.command == CMD_TONE_PORTAMENTO || ch.command == CMD_TONE_PORTAMENTO_VOLUME_SLIDE) {
      tone_portamento_setup(ch, ch.note);
    } else {
      ch.period = period_at(ch.finetune, (ch.note - 1) / 2);
      if (ch.command == CMD_EXTENDED && extended == EXT_NOTE_DELAY) {
        ch.position = ch.end;  // the voice goes to its loop or falls silent until the delay ends
      } else {
        start_note(ch);
      }
    }
  }
  run_row_command(ch);
}

void run_tick_handlers() {
  SoundState& s = state();
  for (int c = 0; c < active_channels(); ++c) {
    ChannelState& ch = s.channels[c];
    if (ch.command == 0 && ch.parameter == 0) {
      set_step(ch, ch.period);
    } else {
      run_tick_command(ch);
    }
  }
}

void next_pattern(SoundState& s) {
  s.row = s.next_row;
  s.next_row = 0;
  s.jump_pending = 0;
  s.order = static_cast<uint8_t>((s.order + 1) & ORDER_MASK);
  if (s.order >= s.song_length) {
    if (s.restart_order < s.song_length) {
      s.order = s.restart_order;
    } else {
      s.play_state = SONG_ENDED;
      s.order = 0;
    }
  }
}

void end_of_row(SoundState& s) {
  ++s.row;
  if (s.pattern_delay_request != 0) {
    s.pattern_delay = s.pattern_delay_request;
    s.pattern_delay_request = 0;
  }
  if (s.pattern_delay != 0) {
    --s.pattern_delay;
    if (s.pattern_delay != 0) --s.row;  // the row period repeats
  }
  if (s.loop_jump != 0) {
    s.loop_jump = 0;
    s.row = s.next_row;
    s.next_row = 0;
  }
  if (s.row >= ROWS_PER_PATTERN) next_pattern(s);
}

void advance_song(SoundState& s) {
  ++s.tick;
  if (s.tick < s.speed) {
    run_tick_handlers();
    return;
  }
  s.tick = 0;
  if (s.pattern_delay != 0) {
    run_tick_handlers();
  } else {
    const uint8_t order = s.order;
    for (int c = 0; c < active_channels(); ++c) read_row(c, order);
  }
  end_of_row(s);
}

}  // namespace

void seq_tick() {
  SoundState& s = state();
  if (s.play_state != SONG_ENDED && s.play_state != PAUSED) advance_song(s);
  if (s.jump_pending != 0) next_pattern(s);
  if (tick_observer()) tick_observer()();
}

void set_step(ChannelState& channel, uint16_t period) {
  if (period == 0) {
    channel.step = 0;
    return;
  }
  channel.step = static_cast<uint16_t>(std::min<uint32_t>(state().step_dividend / period, 0xFFFF));
}

void start_note(ChannelState& channel) {
  if (channel.wave_control & WAVE_VIBRATO_RESTART) channel.vibrato_position = 0;
  if (channel.wave_control & WAVE_TREMOLO_RESTART) channel.tremolo_position = 0;
  channel.voice_data = channel.sample_data;
  channel.position = 0;
  channel.fraction = 0;
  channel.end = channel.sample_length;
  set_step(channel, channel.period);
}

void set_tick_observer(std::function<void()> observer) { tick_observer() = std::move(observer); }

}  // namespace sound
