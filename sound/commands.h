// The effect commands of a cell: a row handler and a tick handler per command 0-F, and the
// extended commands E0-EF, which run on every tick and decide by the tick themselves.
#pragma once

#include <array>
#include <cstdint>

#include "sound/state.h"

namespace sound {

enum Command : uint8_t {
  CMD_ARPEGGIO = 0x0,
  CMD_PORTAMENTO_UP = 0x1,
  CMD_PORTAMENTO_DOWN = 0x2,
  CMD_TONE_PORTAMENTO = 0x3,
  CMD_VIBRATO = 0x4,
  CMD_TONE_PORTAMENTO_VOLUME_SLIDE = 0x5,
  CMD_VIBRATO_VOLUME_SLIDE = 0x6,
  CMD_TREMOLO = 0x7,
  CMD_SAMPLE_OFFSET = 0x9,
  CMD_VOLUME_SLIDE = 0xA,
  CMD_POSITION_JUMP = 0xB,
  CMD_SET_VOLUME = 0xC,
  CMD_PATTERN_BREAK = 0xD,
  CMD_EXTENDED = 0xE,
  CMD_SET_SPEED = 0xF,
};

// The high nibble of an extended command's parameter.
enum ExtendedCommand : uint8_t {
  EXT_FINE_PORTAMENTO_UP = 0x1,
  EXT_FINE_PORTAMENTO_DOWN = 0x2,
  EXT_GLISSANDO = 0x3,
  EXT_VIBRATO_WAVEFORM = 0x4,
  EXT_FINETUNE = 0x5,
  EXT_PATTERN_LOOP = 0x6,
  EXT_TREMOLO_WAVEFORM = 0x7,
  EXT_RETRIGGER = 0x9,
  EXT_FINE_VOLUME_UP = 0xA,
  EXT_FINE_VOLUME_DOWN = 0xB,
  EXT_NOTE_CUT = 0xC,
  EXT_NOTE_DELAY = 0xD,
  EXT_PATTERN_DELAY = 0xE,
};

// Half a sine wave scaled to 255: the vibrato's and the tremolo's sine.
extern const std::array<uint8_t, 32> VIBRATO_TABLE;

constexpr uint16_t PERIOD_HIGHEST_PITCH = 113;  // portamento limits
constexpr uint16_t PERIOD_LOWEST_PITCH = 856;

// The channel's command on its row tick (after the note has been handled) and on the other ticks.
void run_row_command(ChannelState& channel);
void run_tick_command(ChannelState& channel);

// On the row tick of a note with command 3 or 5: the slide's target and direction from the cell's
// period, snapped to a note of the channel's finetune row.
void tone_portamento_setup(ChannelState& channel, uint16_t target_period);

// The first entry 0-47 of the channel's finetune row that `period` is not below. False when the
// period is below them all.
bool find_period(const ChannelState& channel, uint16_t period, int& index);

}  // namespace sound
