// The program examines no result of its sound start-up and waits on the music position for its
// cues, so music that never starts, stops, or is paused leaves it waiting for ever (or showing
// its scenes in silence). The host watches what matters instead: the music position advancing
// and the card playing. When either has stood still for five seconds of machine time the run is
// ended, and the binary that knows the program says why.
#pragma once

#include <functional>

#include "platform/machine.h"

namespace platform::host {

constexpr Time MUSIC_STALL_LIMIT = 5 * PS_PER_SECOND;

// Where the music stands, as the binary that links the sound system in reads it.
struct MusicPosition {
  int order = -1, row = -1;
  bool operator==(const MusicPosition&) const = default;
};

enum class MusicStall {
  None,
  NeverStarted,   // neither the position nor the card ever moved
  PositionStill,  // the position moved, then stood still
  CardSilent,     // the card played, then stopped taking bytes
};

class MusicWatchdog {
 public:
  // Without a probe only the card is watched. With `position_rule` false the probe only says
  // where the music stood (a player whose user may pause the music keeps the card rule alone).
  void set_probe(std::function<MusicPosition()> probe, bool position_rule = true) {
    probe_ = std::move(probe);
    position_rule_ = position_rule;
  }
  // The card played bytes since the last retrace.
  void heard() { heard_ = true; }
  // Called with the machine time at each retrace: true once the run must end.
  bool expired(Time now);
  // The program has ended: what follows (the last screen held) has no music to watch.
  void stop() { stopped_ = true; }
  // The program runs again from its start (a seek): machine time begins again at 0.
  void restart() {
    std::function<MusicPosition()> probe = std::move(probe_);
    const bool rule = position_rule_;
    *this = MusicWatchdog();
    set_probe(std::move(probe), rule);
  }

  bool fired() const { return stall_ != MusicStall::None; }
  MusicStall stall() const { return stall_; }
  // Where the music stood when the watchdog fired; for a card that went silent, where it stood
  // when the card last played.
  MusicPosition last_position() const { return stall_ == MusicStall::CardSilent ? heard_position_ : position_; }

 private:
  std::function<MusicPosition()> probe_;
  bool position_rule_ = true;
  bool heard_ = false;
  bool ever_heard_ = false;
  bool moved_ = false;
  bool first_look_ = true;
  bool stopped_ = false;
  Time heard_at_ = 0;
  Time moved_at_ = 0;
  MusicPosition position_;
  MusicPosition heard_position_;
  MusicStall stall_ = MusicStall::None;
};

}  // namespace platform::host
