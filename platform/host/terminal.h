// The keyboard of a terminal program: the terminal in raw mode (keys arrive one at a time,
// unechoed, without waiting for Enter) while an instance lives, and put back as it was on every
// way out: normal return, exit(), and the signals that end a process (interrupt, quit, hang-up,
// termination), after which the signal goes on to end the process as usual.
#pragma once

#include <cstdint>

namespace platform::host {

class RawTerminal {
 public:
  RawTerminal();  // does nothing when standard input is not a terminal
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  bool active() const { return active_; }
  // The next key without waiting: ASCII low, scan code high. Escape sequences of the cursor
  // and function keys are read whole and dropped; Esc alone is the Esc key.
  bool read_key(uint16_t& key);

 private:
  bool active_ = false;
};

}  // namespace platform::host
