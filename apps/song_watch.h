// Follows a song row by row, from the sound system's state after each sequencer tick, to see
// where it comes back to a row it has already played: the point at which a song that loops (a
// restart order inside the song, or a jump back) has played once through.
//
// A row is read at a row tick, from the position the previous tick left: the jumps of a tick
// (position jump, pattern break, pattern loop) all land at its end. A pattern loop (E6y) plays
// rows again on purpose, so rows read while a channel's loop is counting are no return.
#pragma once

#include <bitset>
#include <cstdint>

#include "sound/state.h"

namespace apps {

class SongWatch {
 public:
  // After every seq_tick (the sequencer's tick observer), with the sound system's state.
  void tick(const sound::SoundState& s);

  // The host moved the row pointer between two ticks (snd_set_position): rows played before count
  // no more, as coming to them again is the host's doing.
  void jumped(uint8_t order, uint8_t row);

  bool row_read() const { return row_read_; }        // the last tick read a row
  uint8_t read_order() const { return read_order_; }  // the row it read
  uint8_t read_row() const { return read_row_; }
  // Times the song has come back to a row already played since the last one.
  int returns() const { return returns_; }
  bool ended() const { return play_state_ == sound::SONG_ENDED; }  // the song ran past its last order

 private:
  static constexpr int ROWS = sound::ORDER_SLOTS * 64;
  std::bitset<ROWS> played_;
  uint8_t order_ = 0, row_ = 0, pattern_delay_ = 0;  // as the previous tick left them
  uint8_t play_state_ = sound::IDLE;
  bool looping_ = false;
  bool row_read_ = false;
  uint8_t read_order_ = 0, read_row_ = 0;
  int returns_ = 0;
};

}  // namespace apps
