#include "apps/song_watch.h"

#include <algorithm>

namespace apps {

namespace {
bool pattern_loop_counting(const sound::SoundState& s) {
  const int channels = std::min<int>(s.channel_count, sound::MAX_CHANNELS);
  return std::any_of(s.channels.begin(), s.channels.begin() + channels,
                     [](const sound::ChannelState& ch) { return ch.loop_count != 0; });
}
}  // namespace

void SongWatch::tick(const sound::SoundState& s) {
  // The state changes to PAUSED only after a tick, so a tick that finds it PAUSED did not move
  // the song; SONG_ENDED is set inside the tick that runs past the last order.
  const bool moved = s.play_state != sound::PAUSED &&
                     (s.play_state != sound::SONG_ENDED || play_state_ != sound::SONG_ENDED);
  row_read_ = moved && s.tick == 0 && pattern_delay_ == 0;
  const bool looping = pattern_loop_counting(s);
  if (row_read_) {
    read_order_ = order_ & (sound::ORDER_SLOTS - 1);
    read_row_ = row_;
    const size_t index = read_order_ * 64u + (read_row_ & 63u);
    if (played_[index] && !looping_ && !looping) {
      ++returns_;
      played_.reset();
    }
    played_[index] = true;
  }
  order_ = s.order;
  row_ = s.row;
  pattern_delay_ = s.pattern_delay;
  play_state_ = s.play_state;
  looping_ = looping;
}

void SongWatch::jumped(uint8_t order, uint8_t row) {
  order_ = order;
  row_ = row;
  played_.reset();
}

}  // namespace apps
