// Keys as the PC BIOS reports them: ASCII code in the low byte, keyboard scan code in the high.
#pragma once

#include <cstdint>

namespace platform::host {

// The US-layout scan code of the key that types `ascii` (0 when there is none).
uint8_t scan_code_for(uint8_t ascii);
inline uint16_t pc_key(uint8_t ascii) {
  return static_cast<uint16_t>(scan_code_for(ascii) << 8 | ascii);
}

}  // namespace platform::host
