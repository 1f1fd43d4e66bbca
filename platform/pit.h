// The 8253/8254 programmable interval timer, channel 0: the system timer on IRQ 0.
//
// Channel 0 counts down at 1,193,182 input clocks a second from its divisor (0 means 65536). In
// mode 3 (square wave, what the BIOS and DOS programs use) the counter drops by two per input
// clock and reloads twice per output period; mode 2 (rate generator) drops by one and reloads
// once. Either way IRQ 0 comes once per divisor clocks, the first one a full period after the
// divisor was written. Writing the control word stops the channel until the new divisor is
// complete. Other modes count as mode 2 does. Channels 1 and 2 accept their writes and read as
// FFh (nothing here uses the speaker or the refresh timer).
//
// The BIOS's int 08h handler lives here too: it counts the tick dword at 0040:006Ch (with the
// midnight rollover), calls the user tick hook int 1Ch and sends the end of interrupt.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace platform {

constexpr uint64_t PIT_INPUT_HZ = 1'193'182;
constexpr uint32_t BIOS_TICKS_PER_DAY = 0x1800B0;

class Pit : public Device {
 public:
  explicit Pit(Machine& machine);

  Time next_event() const override { return next_interrupt_; }
  void fire_event() override;
  Time next_sync() const override { return NEVER; }
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  uint32_t divisor() const { return divisor_; }
  // The channel 0 counter as a read at machine time `t` would see it.
  uint16_t counter_at(Time t) const;

 private:
  enum class Access : uint8_t { Latch = 0, Low = 1, High = 2, LowHigh = 3 };
  void start_counting();
  void schedule_next();

  Machine& machine_;
  uint32_t divisor_ = 65536;
  uint8_t mode_ = 3;
  Access access_ = Access::LowHigh;
  Time started_ = 0;              // machine time the current divisor began counting
  uint64_t interrupts_ = 0;       // interrupts since then
  Time next_interrupt_ = NEVER;
  bool write_high_next_ = false;
  uint8_t pending_low_ = 0;
  bool read_high_next_ = false;
  bool latched_ = false;
  uint16_t latch_ = 0;
  // Where the last read found the count within its period: a program polling the counter
  // moves a few clocks between reads, so the next read needs no division.
  mutable uint64_t phase_clocks_ = NEVER;
  mutable uint32_t phase_period_ = 0;
  mutable uint32_t phase_ = 0;
  uint32_t phase_at(uint64_t clocks, uint32_t period) const;  // clocks % period
};

}  // namespace platform
