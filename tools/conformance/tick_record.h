// What one tick of a player leaves behind, in terms both players share.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace conformance {

struct ChannelRecord {
  int step = 0;        // the pitch sounding in this tick: 8.8 sample bytes per output sample
  int volume = 0;      // 0-64; 0 while the voice is silent
  int sample = -1;     // slot 0-30 of the last sample selected, -1 for none yet
};

struct TickRecord {
  int order = 0, row = 0;  // the row playing
  int speed = 0;
  int tick_divisor = 0;    // timer interrupts per tick: 4500 / (BPM + 100)
  std::array<ChannelRecord, 8> channels{};
};

using Trace = std::vector<TickRecord>;

// Both players' pitches are compared as our mixer's steps at its default rate.
constexpr uint32_t STEP_DIVIDEND = 916362240u / 22222u;

}  // namespace conformance
