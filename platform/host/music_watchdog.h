// The program examines no result of its sound start-up: without a module or a card it would
// wait for ever on a music position that never moves. The host watches instead: a run whose
// card has played nothing by five seconds of machine time is ended.
#pragma once

#include "platform/machine.h"

namespace platform::host {

constexpr Time MUSIC_START_LIMIT = 5 * PS_PER_SECOND;

class MusicWatchdog {
 public:
  void heard() { heard_ = true; }
  // Called with the machine time at each retrace: true once the run must end.
  bool expired(Time now) {
    if (!heard_ && now >= MUSIC_START_LIMIT) fired_ = true;
    return fired_;
  }
  bool fired() const { return fired_; }

 private:
  bool heard_ = false;
  bool fired_ = false;
};

}  // namespace platform::host
