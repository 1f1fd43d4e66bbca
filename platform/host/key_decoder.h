// Terminal bytes to keys, by what the bytes say rather than by when they came: a terminal sends
// a cursor or function key as one escape sequence (ESC [ ... final, or ESC O final), and that is
// one key; an Esc followed by anything else (a fast typist's Esc then +, or a pipe's "\x1b+") is
// the Esc key and then the next key. An Esc at the very end of what has come is held until the
// caller says no more is coming for now (flush): it may be the start of a sequence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::host {

enum class KeyName : uint8_t {
  Char,  // a typed character (`code` is its byte)
  Up, Down, Right, Left, Home, End, Insert, Delete, PageUp, PageDown,
  Function,  // F1-F12 (`code` is the number)
  Unknown,   // a well-formed sequence this decoder does not name
};

struct TerminalKey {
  KeyName name = KeyName::Char;
  uint8_t code = 0;
  bool operator==(const TerminalKey&) const = default;
};

class KeyDecoder {
 public:
  // One byte in; the keys it completes are appended to `keys`.
  void push(uint8_t byte, std::vector<TerminalKey>& keys);
  // Nothing more is coming for now: bytes held as a possible sequence come out as typed keys.
  void flush(std::vector<TerminalKey>& keys);
  bool holding() const { return !held_.empty(); }

 private:
  void emit_held_as_typed(std::vector<TerminalKey>& keys);
  std::string held_;  // ESC, then '[' or 'O', then parameter and intermediate bytes
};

}  // namespace platform::host
