// The keyboard of a terminal program.
//
// RawTerminal: the terminal in raw mode (keys arrive one at a time, unechoed, without waiting for
// Enter) while an instance lives, and put back as it was on every way out: normal return, exit(),
// and the signals that end a process (interrupt, quit, hang-up, termination, abort), after which
// the signal goes on to end the process as usual.
//
// KeyInput: the keys typed on standard input. A terminal is put in raw mode; a pipe or a file is
// read as the keys it holds, and its end is the end of input: no key can come after it.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>

#include "platform/host/key_decoder.h"

namespace platform::host {

class RawTerminal {
 public:
  RawTerminal();  // does nothing when standard input is not a terminal
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  bool active() const { return active_; }

 private:
  bool active_ = false;
};

// A program that hides the terminal's cursor says so: the cursor is shown again when the
// terminal's modes are put back (on every way out, signals included), or now with false.
void set_cursor_hidden(bool hidden);

class KeyInput {
 public:
  KeyInput();
  bool terminal() const { return raw_ && raw_->active(); }
  // The next key without waiting. An Esc that may begin a cursor key's sequence is given once a
  // short pause shows that nothing follows it.
  bool next(TerminalKey& key);
  // Standard input has ended (a pipe closed, /dev/null, a read error): no key can come any more.
  bool ended() const { return ended_ && ready_.empty(); }

 private:
  void read_waiting_bytes();

  std::unique_ptr<RawTerminal> raw_;
  KeyDecoder decoder_;
  std::deque<TerminalKey> ready_;
  bool ended_ = false;
  std::chrono::steady_clock::time_point last_byte_{};
};

}  // namespace platform::host
