// The parts of the PC BIOS that are not a device of their own: the interrupt vector table's
// default contents, the handlers for hardware interrupts nobody claims, the equipment and memory
// size services and the BIOS data area words DOS programs read.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace platform {

// BIOS data area (segment 0040h) offsets.
constexpr uint16_t BDA_SEGMENT = 0x0040;
constexpr uint16_t BDA_MEMORY_KIB = 0x13;       // word: conventional memory in KiB
constexpr uint16_t BDA_VIDEO_MODE = 0x49;       // byte
constexpr uint16_t BDA_SCREEN_COLUMNS = 0x4A;   // word
constexpr uint16_t BDA_CURSOR_POSITIONS = 0x50; // 8 words, page 0 first: low column, high row
constexpr uint16_t BDA_CRTC_PORT = 0x63;        // word
constexpr uint16_t BDA_TIMER_TICKS = 0x6C;      // dword: timer ticks since midnight
constexpr uint16_t BDA_TIMER_ROLLOVER = 0x70;   // byte: set when the tick count passed midnight
constexpr uint16_t BDA_SCREEN_ROWS = 0x84;      // byte: rows minus one

// The BIOS's count of timer ticks since midnight, as the data area holds it.
inline uint32_t bios_timer_ticks(const Machine& machine) {
  const uint32_t at = linear(BDA_SEGMENT, BDA_TIMER_TICKS);
  return machine.read16(at) | uint32_t{machine.read16(at + 2)} << 16;
}

class Bios {
 public:
  explicit Bios(Machine& machine);

  // The handler every unclaimed vector points at: an IRET.
  FarPtr default_handler() const { return iret_; }

 private:
  FarPtr iret_;
};

}  // namespace platform
