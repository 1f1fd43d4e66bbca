#include "platform/host/key_decoder.h"

#include <cstdlib>

namespace platform::host {

namespace {

constexpr uint8_t ESC = 0x1B;
// ECMA-48 control sequences: parameter bytes 30h-3Fh, intermediate bytes 20h-2Fh, final 40h-7Eh.
constexpr bool is_parameter(uint8_t b) { return b >= 0x20 && b <= 0x3F; }
constexpr bool is_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
// Longer than any key a terminal sends: past it the bytes are taken as typed.
constexpr size_t LONGEST_SEQUENCE = 16;

TerminalKey named(KeyName name, uint8_t code = 0) { return {name, code}; }

// The letter finals shared by CSI (ESC [ A, or ESC [ 1 ; 5 A with modifiers) and SS3 (ESC O A).
TerminalKey letter_key(uint8_t final) {
  switch (final) {
    case 'A': return named(KeyName::Up);
    case 'B': return named(KeyName::Down);
    case 'C': return named(KeyName::Right);
    case 'D': return named(KeyName::Left);
    case 'H': return named(KeyName::Home);
    case 'F': return named(KeyName::End);
    case 'P': return named(KeyName::Function, 1);
    case 'Q': return named(KeyName::Function, 2);
    case 'R': return named(KeyName::Function, 3);
    case 'S': return named(KeyName::Function, 4);
    default: return named(KeyName::Unknown);
  }
}

// ESC [ n ~ (the VT220 editing and function keys).
TerminalKey tilde_key(int n) {
  switch (n) {
    case 1: case 7: return named(KeyName::Home);
    case 2: return named(KeyName::Insert);
    case 3: return named(KeyName::Delete);
    case 4: case 8: return named(KeyName::End);
    case 5: return named(KeyName::PageUp);
    case 6: return named(KeyName::PageDown);
    default: break;
  }
  // F1-F5 are 11-15, F6-F10 17-21, F11 and F12 23 and 24: the gaps are the VT220's.
  static constexpr int FUNCTION_CODES[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int f = 0; f < 12; ++f) {
    if (FUNCTION_CODES[f] == n) return named(KeyName::Function, static_cast<uint8_t>(f + 1));
  }
  return named(KeyName::Unknown);
}

TerminalKey sequence_key(const std::string& held, uint8_t final) {
  if (held[1] == 'O') return letter_key(final);
  if (final == '~') return tilde_key(std::atoi(held.c_str() + 2));
  return letter_key(final);
}

}  // namespace

void KeyDecoder::push(uint8_t byte, std::vector<TerminalKey>& keys) {
  if (held_.empty()) {
    if (byte == ESC) held_.push_back(static_cast<char>(byte));
    else keys.push_back({KeyName::Char, byte});
    return;
  }
  if (held_.size() == 1) {
    if (byte == '[' || byte == 'O') {
      held_.push_back(static_cast<char>(byte));
      return;
    }
    emit_held_as_typed(keys);
    push(byte, keys);
    return;
  }
  const bool csi = held_[1] == '[';
  if (is_final(byte)) {
    keys.push_back(sequence_key(held_, byte));
    held_.clear();
    return;
  }
  if (csi && is_parameter(byte) && held_.size() < LONGEST_SEQUENCE) {
    held_.push_back(static_cast<char>(byte));
    return;
  }
  // Not a sequence after all: what was held was typed, and so is this byte.
  emit_held_as_typed(keys);
  push(byte, keys);
}

void KeyDecoder::flush(std::vector<TerminalKey>& keys) { emit_held_as_typed(keys); }

void KeyDecoder::emit_held_as_typed(std::vector<TerminalKey>& keys) {
  for (char c : held_) keys.push_back({KeyName::Char, static_cast<uint8_t>(c)});
  held_.clear();
}

}  // namespace platform::host
