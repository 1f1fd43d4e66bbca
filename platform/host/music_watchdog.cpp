/*
 * Turns the probe's readings and the heard() flag into two last-change times and latches the first
 * stall found.
 */
#include "platform/host/music_watchdog.h"

namespace platform::host {

bool MusicWatchdog::expired(Time now) {
  if (stopped_ || fired()) return fired();
  if (probe_) {
    const MusicPosition p = probe_();
    if (first_look_ || !(p == position_)) {
      // The first reading is only a baseline; a later, different one counts as movement.
      moved_ = moved_ || !first_look_;
      first_look_ = false;
      position_ = p;
      moved_at_ = now;
    }
  }
  if (heard_) {
    heard_ = false;
    ever_heard_ = true;
    heard_at_ = now;
    heard_position_ = position_;
  }
  const bool position_still = probe_ && position_rule_ && now - moved_at_ >= MUSIC_STALL_LIMIT;
  // heard_at_ starts at 0, so a card never heard expires at 5 s.
  const bool card_silent = now - heard_at_ >= MUSIC_STALL_LIMIT;
  if (position_still) stall_ = moved_ ? MusicStall::PositionStill : MusicStall::NeverStarted;
  else if (card_silent) stall_ = ever_heard_ ? MusicStall::CardSilent : MusicStall::NeverStarted;
  return fired();
}

}  // namespace platform::host
