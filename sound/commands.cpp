#include "sound/commands.h"

#include <algorithm>

#include "platform/arith.h"
#include "sound/loader.h"
#include "sound/period_table.h"
#include "sound/sequencer.h"

namespace sound {

const std::array<uint8_t, 32> VIBRATO_TABLE = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                               224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                               212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

namespace {

using Handler = void (*)(ChannelState&);

constexpr uint8_t MAX_VOLUME = 64;
constexpr uint8_t LAST_NOTE_INDEX = PERIODS_PER_ROW - 1;
constexpr uint8_t MAX_SPEED = 31;
constexpr uint16_t TEMPO_DIVIDEND = 4500;
constexpr uint16_t TEMPO_BIAS = 100;
constexpr uint8_t WAVE_SINE = 0, WAVE_RAMP = 1;
constexpr uint8_t SQUARE_AMPLITUDE = 255;

constexpr uint8_t x_of(uint8_t parameter) { return parameter >> 4; }
constexpr uint8_t y_of(uint8_t parameter) { return parameter & 0x0F; }
using platform::as_signed;
using platform::wrap16;
using platform::wrap8;

SoundState& song() { return state(); }

void nothing(ChannelState&) {}
void set_own_step(ChannelState& ch) { set_step(ch, ch.period); }

// Periods are compared as signed words: a slide past zero counts as below the limit.
void raise_pitch(ChannelState& ch, uint8_t amount) {
  ch.period = wrap16(ch.period - amount);
  if (as_signed(ch.period) < as_signed(PERIOD_HIGHEST_PITCH)) ch.period = PERIOD_HIGHEST_PITCH;
  set_own_step(ch);
}

void lower_pitch(ChannelState& ch, uint8_t amount) {
  ch.period = wrap16(ch.period + amount);
  if (ch.period >= PERIOD_LOWEST_PITCH) ch.period = PERIOD_LOWEST_PITCH;
  set_own_step(ch);
}

void set_volume(ChannelState& ch, int volume) {
  ch.volume = static_cast<uint8_t>(std::clamp(volume, 0, static_cast<int>(MAX_VOLUME)));
  ch.output_volume = ch.volume;
}

void volume_slide(ChannelState& ch) {
  const uint8_t x = x_of(ch.parameter), y = y_of(ch.parameter);
  set_volume(ch, x != 0 ? ch.volume + x : ch.volume - y);
}

// The note nearest below `period` in the channel's row, or the row's last note when there is none.
uint16_t snapped_period(const ChannelState& ch, uint16_t period) {
  int index = LAST_NOTE_INDEX;
  find_period(ch, period, index);
  return period_at(ch.finetune, index);
}

// --- the shared modulations

// Amplitude 0-255 of the waveform at table index k; q is the phase as a signed byte.
uint8_t waveform_value(uint8_t waveform, uint8_t k, int8_t q) {
  if (waveform == WAVE_SINE) return VIBRATO_TABLE[k];
  if (waveform == WAVE_RAMP) return q > 0 ? wrap8(8 * k) : wrap8(255 - 8 * k);
  return SQUARE_AMPLITUDE;
}

// A command's speed (x) and depth (y) replace the remembered ones where they are not 0.
void remember_speed_depth(uint8_t& memory, uint8_t parameter) {
  if (parameter == 0) return;
  if (y_of(parameter) != 0) memory = static_cast<uint8_t>((memory & 0xF0) | y_of(parameter));
  if (x_of(parameter) != 0) memory = static_cast<uint8_t>((memory & 0x0F) | (x_of(parameter) << 4));
}

void vibrato(ChannelState& ch) {
  const uint8_t speed = x_of(ch.vibrato_command), depth = y_of(ch.vibrato_command);
  const int8_t q = as_signed(ch.vibrato_position);
  const uint8_t k = (ch.vibrato_position >> 2) & 31;
  const int delta = (depth * waveform_value(ch.wave_control & 3, k, q)) >> 7;
  set_step(ch, wrap16(q > 0 ? ch.period + delta : ch.period - delta));
  ch.vibrato_position = wrap8(ch.vibrato_position + 4 * speed);
}

void tremolo(ChannelState& ch) {
  const uint8_t speed = x_of(ch.tremolo_command), depth = y_of(ch.tremolo_command);
  const int8_t q = as_signed(ch.tremolo_position);
  const uint8_t k = (ch.tremolo_position >> 2) & 31;
  const int delta = (depth * waveform_value((ch.wave_control >> 4) & 3, k, q)) >> 6;
  const int v = q > 0 ? ch.volume - delta : ch.volume + delta;
  ch.output_volume = static_cast<uint8_t>(std::clamp(v, 0, static_cast<int>(MAX_VOLUME)));
  ch.tremolo_position = wrap8(ch.tremolo_position + 4 * speed);
}

void tone_portamento_slide(ChannelState& ch) {
  if (ch.porta_target == 0) return;
  if (ch.porta_direction == 0) {
    ch.period = wrap16(ch.period + ch.porta_speed);
    if (!(as_signed(ch.porta_target) > as_signed(ch.period))) {
      ch.period = ch.porta_target;
      ch.porta_target = 0;
    }
  } else {
    ch.period = wrap16(ch.period - ch.porta_speed);
    if (!(as_signed(ch.porta_target) < as_signed(ch.period))) {
      ch.period = ch.porta_target;
      ch.porta_target = 0;
    }
  }
  // Glissando sounds the slide in semitones; the period itself keeps sliding smoothly.
  if (ch.glissando & 0x0F) {
    set_step(ch, snapped_period(ch, ch.period));
  } else {
    set_own_step(ch);
  }
}

// --- commands 0-F on the other ticks

// A zero parameter never gets here: the tick dispatch sets the step for an empty command itself.
void arpeggio(ChannelState& ch) {
  const uint8_t n = song().tick % 3;
  if (n == 0) {
    set_own_step(ch);
    return;
  }
  const uint8_t shift = n == 1 ? x_of(ch.parameter) : y_of(ch.parameter);
  int index = 0;
  if (find_period(ch, ch.period, index)) set_step(ch, period_at(ch.finetune, index + shift));
}

void portamento_up_tick(ChannelState& ch) { raise_pitch(ch, ch.parameter); }
void portamento_down_tick(ChannelState& ch) { lower_pitch(ch, ch.parameter); }

void tone_portamento_tick(ChannelState& ch) {
  if (ch.parameter != 0) {
    ch.porta_speed = ch.parameter;
    ch.parameter = 0;
  }
  tone_portamento_slide(ch);
}

void vibrato_tick(ChannelState& ch) {
  remember_speed_depth(ch.vibrato_command, ch.parameter);
  vibrato(ch);
}

void tone_portamento_volume_slide_tick(ChannelState& ch) {
  tone_portamento_slide(ch);
  volume_slide(ch);
}

void vibrato_volume_slide_tick(ChannelState& ch) {
  vibrato(ch);
  volume_slide(ch);
}

void tremolo_tick(ChannelState& ch) {
  remember_speed_depth(ch.tremolo_command, ch.parameter);
  tremolo(ch);
}

// --- commands on the row tick

// With no note on the row, the offset moves the voice already playing.
void sample_offset(ChannelState& ch) {
  if (ch.parameter != 0) ch.offset_memory = ch.parameter;
  const uint16_t offset = static_cast<uint16_t>(ch.offset_memory << 8);
  if (offset < ch.end) {
    ch.position = offset;
  } else {
    ch.end = ch.position;  // past the data: to the loop, or silence, at the next output sample
  }
}

void position_jump(ChannelState& ch) {
  SoundState& s = song();
  s.order = wrap8(ch.parameter - 1);  // the end of the pattern adds the one back
  s.next_row = 0;
  s.jump_pending = 1;
}

void set_volume_command(ChannelState& ch) { set_volume(ch, ch.parameter); }

void pattern_break(ChannelState& ch) {
  SoundState& s = song();
  const uint8_t r = wrap8(10 * x_of(ch.parameter) + y_of(ch.parameter));
  s.next_row = r < ROWS_PER_PATTERN ? r : 0;
  s.jump_pending = 1;
}

void set_speed(ChannelState& ch) {
  SoundState& s = song();
  const uint8_t xx = ch.parameter;
  if (xx == 0) return;
  if (xx <= MAX_SPEED) {
    s.speed = xx;
  } else {
    s.tick_divisor = static_cast<uint8_t>(TEMPO_DIVIDEND / (xx + TEMPO_BIAS));
  }
}

// --- extended commands, on every tick

void fine_portamento_up(ChannelState& ch) {
  if (song().tick == 0) raise_pitch(ch, y_of(ch.parameter));
}

void fine_portamento_down(ChannelState& ch) {
  if (song().tick == 0) lower_pitch(ch, y_of(ch.parameter));
}

void set_glissando(ChannelState& ch) { ch.glissando = static_cast<uint8_t>((ch.glissando & 0xF0) | y_of(ch.parameter)); }

void set_vibrato_waveform(ChannelState& ch) {
  ch.wave_control = static_cast<uint8_t>((ch.wave_control & 0xF0) | y_of(ch.parameter));
}

void set_finetune(ChannelState& ch) { ch.finetune = y_of(ch.parameter); }

// E60 marks the row being read; E6y plays from there to here y more times.
void pattern_loop(ChannelState& ch) {
  SoundState& s = song();
  if (s.tick != 0) return;
  const uint8_t y = y_of(ch.parameter);
  if (y == 0) {
    ch.loop_row = s.row;
    return;
  }
  if (ch.loop_count == 0) {
    ch.loop_count = y;
  } else if (--ch.loop_count == 0) {
    return;
  }
  s.next_row = ch.loop_row;
  s.loop_jump = 1;
}

void set_tremolo_waveform(ChannelState& ch) {
  ch.wave_control = static_cast<uint8_t>((ch.wave_control & 0x0F) | (y_of(ch.parameter) << 4));
}

// The loop points stay as the sample selection set them.
void retrigger(ChannelState& ch) {
  const uint8_t y = y_of(ch.parameter);
  if (y == 0 || song().tick % y != 0) return;
  ch.voice_data = ch.sample_data;
  ch.position = 0;
  ch.fraction = 0;
  ch.end = ch.sample_length;
}

void fine_volume_up(ChannelState& ch) {
  if (song().tick == 0) set_volume(ch, ch.volume + y_of(ch.parameter));
}

void fine_volume_down(ChannelState& ch) {
  if (song().tick == 0) set_volume(ch, ch.volume - y_of(ch.parameter));
}

void note_cut(ChannelState& ch) {
  if (song().tick == y_of(ch.parameter)) set_volume(ch, 0);
}

void note_delay(ChannelState& ch) {
  if (song().tick == y_of(ch.parameter) && ch.note != 0) start_note(ch);
}

void pattern_delay(ChannelState& ch) {
  SoundState& s = song();
  if (s.tick == 0 && s.pattern_delay == 0) s.pattern_delay_request = wrap8(y_of(ch.parameter) + 1);
}

// A dispatch table over the 16 values of a command nibble: the named commands' handlers, and
// `otherwise` for the rest.
struct Dispatch {
  uint8_t command;
  Handler handler;
};
template <size_t N>
constexpr std::array<Handler, 16> dispatch_table(Handler otherwise, const Dispatch (&entries)[N]) {
  std::array<Handler, 16> table{};
  table.fill(otherwise);
  for (const Dispatch& entry : entries) table[entry.command] = entry.handler;
  return table;
}

// E0x (filter), E8x and EFx do nothing here.
constexpr std::array<Handler, 16> EXTENDED_HANDLERS = dispatch_table(nothing, {
    {EXT_FINE_PORTAMENTO_UP, fine_portamento_up},
    {EXT_FINE_PORTAMENTO_DOWN, fine_portamento_down},
    {EXT_GLISSANDO, set_glissando},
    {EXT_VIBRATO_WAVEFORM, set_vibrato_waveform},
    {EXT_FINETUNE, set_finetune},
    {EXT_PATTERN_LOOP, pattern_loop},
    {EXT_TREMOLO_WAVEFORM, set_tremolo_waveform},
    {EXT_RETRIGGER, retrigger},
    {EXT_FINE_VOLUME_UP, fine_volume_up},
    {EXT_FINE_VOLUME_DOWN, fine_volume_down},
    {EXT_NOTE_CUT, note_cut},
    {EXT_NOTE_DELAY, note_delay},
    {EXT_PATTERN_DELAY, pattern_delay},
});

void extended(ChannelState& ch) { EXTENDED_HANDLERS[x_of(ch.parameter)](ch); }

// On the row tick every command without a row action of its own (command 8 among them) sets
// the step from the period, so that a pitch left by the ticks before returns.
constexpr std::array<Handler, 16> ROW_HANDLERS = dispatch_table(set_own_step, {
    {CMD_SAMPLE_OFFSET, sample_offset},
    {CMD_POSITION_JUMP, position_jump},
    {CMD_SET_VOLUME, set_volume_command},
    {CMD_PATTERN_BREAK, pattern_break},
    {CMD_EXTENDED, extended},
    {CMD_SET_SPEED, set_speed},
});

// On the other ticks: 8, 9, B, C, D and F have nothing to do.
constexpr std::array<Handler, 16> TICK_HANDLERS = dispatch_table(nothing, {
    {CMD_ARPEGGIO, arpeggio},
    {CMD_PORTAMENTO_UP, portamento_up_tick},
    {CMD_PORTAMENTO_DOWN, portamento_down_tick},
    {CMD_TONE_PORTAMENTO, tone_portamento_tick},
    {CMD_VIBRATO, vibrato_tick},
    {CMD_TONE_PORTAMENTO_VOLUME_SLIDE, tone_portamento_volume_slide_tick},
    {CMD_VIBRATO_VOLUME_SLIDE, vibrato_volume_slide_tick},
    {CMD_TREMOLO, tremolo_tick},
    {CMD_VOLUME_SLIDE, volume_slide},
    {CMD_EXTENDED, extended},
});

}  // namespace

void run_row_command(ChannelState& channel) { ROW_HANDLERS[channel.command & 0x0F](channel); }
void run_tick_command(ChannelState& channel) { TICK_HANDLERS[channel.command & 0x0F](channel); }

bool find_period(const ChannelState& channel, uint16_t period, int& index) {
  for (int i = 0; i < PERIODS_PER_ROW; ++i) {
    if (period >= period_at(channel.finetune, i)) {
      index = i;
      return true;
    }
  }
  return false;
}

void tone_portamento_setup(ChannelState& ch, uint16_t target_period) {
  int index = LAST_NOTE_INDEX;
  find_period(ch, target_period, index);
  // Negative finetunes take the note one semitone deeper.
  if (ch.finetune >= 8 && index > 0) --index;
  ch.porta_target = period_at(ch.finetune, index);
  ch.porta_direction = 0;
  if (ch.porta_target == ch.period) {
    ch.porta_target = 0;
  } else if (ch.porta_target < ch.period) {
    ch.porta_direction = 1;
  }
}

}  // namespace sound
