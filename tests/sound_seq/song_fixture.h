// A song laid straight into emulated memory: columns of cells and sample slots, without a file,
// so that the sequencer and the commands can be driven tick by tick.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "platform/machine.h"
#include "sound/loader.h"
#include "sound/sequencer.h"
#include "sound/state.h"

namespace sound::testing {

constexpr uint16_t COLUMN_SEGMENT = 0x2000;
constexpr uint16_t SAMPLE_SEGMENT = 0x3000;

// The note code of entry i of a finetune row, as the loader stores it.
constexpr uint16_t note(int i) { return static_cast<uint16_t>(2 * i + 1); }

class SongFixture : public ::testing::Test {
 protected:
  SongFixture() {
    reset_state();
    SoundState& s = state();
    s.module.column_segment = COLUMN_SEGMENT;
    s.song_length = 8;
    s.restart_order = 127;
    // Order o, channel c: a column of its own.
    for (int c = 0; c < MAX_CHANNELS; ++c) {
      for (int o = 0; o < ORDER_SLOTS; ++o) s.module.column_maps[c][o] = static_cast<uint8_t>((o * 8 + c) & 0xFF);
    }
  }

  // The cell of channel c at (order, row): a note code (or, with commands 3 and 5, a period).
  void put(int order, int row, int channel, uint16_t note_field, uint8_t sample, uint8_t command, uint8_t parameter) {
    const uint32_t at = platform::linear(COLUMN_SEGMENT, 0) +
                        COLUMN_BYTES * state().module.column_maps[channel][order] + CELL_BYTES * row;
    machine.write16(at, static_cast<uint16_t>((command << 12) | note_field));
    machine.write8(at + 2, sample);
    machine.write8(at + 3, parameter);
  }

  // Sample slot `number` (1-31), its data 4 KB apart from the others'.
  SampleInfo& sample(int number, uint16_t length, uint8_t volume = 64, uint16_t loop_start = 0,
                     uint16_t loop_length = 0, uint8_t finetune = 0) {
    SampleInfo& info = state().module.samples[number - 1];
    info = SampleInfo{platform::linear(SAMPLE_SEGMENT, 0) + 0x1000u * number, length, volume, finetune,
                      loop_start, loop_length};
    return info;
  }

  void ticks(int n) {
    for (int i = 0; i < n; ++i) seq_tick();
  }

  // Speed 1: every tick reads a row.
  void rows(int n) {
    state().speed = 1;
    ticks(n);
  }

  ChannelState& channel(int c) { return state().channels[c]; }

  std::pair<int, int> position() const { return {state().order, state().row}; }

  platform::Machine machine;
  platform::MachineScope scope{machine};
};

}  // namespace sound::testing
