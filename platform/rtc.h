// The MC146818 real-time clock and its CMOS RAM behind ports 70h (index; bit 7 is the NMI mask)
// and 71h (data).
//
// Register 0Ah's low four bits select the periodic rate: 32768 >> (rate - 1) Hz for rates 3-15,
// 256 and 128 Hz for 1 and 2, none for 0 (rate 6 is 1024 Hz). Its divider chain runs from
// power-on, so the periodic ticks fall on multiples of the period in machine time. Every tick
// sets the periodic flag (bit 6 of register 0Ch); with the periodic enable (bit 6 of 0Bh) it
// also sets the interrupt flag (bit 7) and raises IRQ 8. Reading 0Ch returns the flags and
// clears them. While the interrupt flag stays set the line stays up, so no new request comes
// until somebody reads 0Ch, as on the chip. The BIOS's int 70h handler does that read and sends
// the end of interrupt to both controllers.
//
// The time registers count from a fixed date plus the machine time, so runs stay reproducible.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.h"

namespace platform {

class Rtc : public Device {
 public:
  explicit Rtc(Machine& machine);

  Time next_event() const override { return next_tick_; }
  Time fire_event() override;
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  // Periodic interrupt rate of the current rate select, in Hz (0 when off).
  uint32_t periodic_hz() const { return periodic_hz_; }

 private:
  [[gnu::noinline]] uint8_t read_register(uint8_t index);  // every register but C
  [[gnu::always_inline]] uint8_t read_flags();  // register C, which reading clears
  [[gnu::noinline]] void count_unseen_ticks();
  void write_register(uint8_t index, uint8_t value);
  void set_periodic_rate();
  void reschedule();
  uint64_t ticks_before(Time t) const;   // periodic ticks that happened at or before t
  uint8_t clock_field(uint8_t index) const;

  Machine& machine_;
  std::array<uint8_t, 128> ram_{};
  friend class Machine;  // writes index_ itself
  uint8_t index_ = 0;
  uint8_t flags_ = 0;                // register 0Ch
  uint64_t next_tick_index_ = 0;
  Time next_tick_ = NEVER;
  uint64_t ticks_seen_ = 0;          // periodic ticks accounted for in flags_ when no event ran
  // Of register 0Ah's rate select, kept at every write of it: the rate in Hz, a power of two,
  // and its exponent (events come only at a rate that is not 0).
  uint32_t periodic_hz_ = 0;
  int rate_shift_ = 0;
};

}  // namespace platform
