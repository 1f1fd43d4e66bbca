// Keys as the PC BIOS reports them: ASCII code in the low byte, keyboard scan code in the high.
#pragma once

#include <cstdint>

#include "platform/host/key_decoder.h"

namespace platform::host {

// The US-layout scan code of the key that types `ascii` (0 when there is none).
uint8_t scan_code_for(uint8_t ascii);
inline uint16_t pc_key(uint8_t ascii) {
  return static_cast<uint16_t>(scan_code_for(ascii) << 8 | ascii);
}

// A terminal's key as the BIOS gives it: a terminal's Enter (line feed) and Backspace (DEL) are
// the PC's carriage return and backspace; cursor, editing and function keys have ASCII 0 and
// their own scan codes. 0 for a key the PC keyboard does not have.
uint16_t pc_key(const TerminalKey& key);

}  // namespace platform::host
