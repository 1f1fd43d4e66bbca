/*
 * Works the counter out from elapsed machine time instead of stepping it: a read turns the time
 * since started_ into input clocks, then into a position in the reload period. Port writes
 * assemble a divisor; a complete one restarts the count, and each event schedules its successor
 * and raises IRQ 0. next_interrupt_ doubles as the running flag, NEVER meaning stopped.
 */
#include "platform/pit.h"

#include "platform/bios.h"

namespace platform {

namespace {
constexpr uint16_t CONTROL_PORT = 0x43;
}  // namespace

Pit::Pit(Machine& machine) : Device(KeepsNothingLazily{}), machine_(machine) {
  machine_.map_ports(PIT_COUNTER0_PORT, 4, this);
  machine_.attach(this);
  start_counting();  // the BIOS leaves channel 0 running at 18.2 Hz

  machine_.set_vector(0x08, machine_.register_routine([&m = machine_](Regs&) {
    const uint32_t ticks_at = linear(BDA_SEGMENT, BDA_TIMER_TICKS);
    uint32_t ticks = bios_timer_ticks(m);
    if (++ticks >= BIOS_TICKS_PER_DAY) {
      ticks = 0;
      m.write8(linear(BDA_SEGMENT, BDA_TIMER_ROLLOVER), 1);
    }
    m.write16(ticks_at, static_cast<uint16_t>(ticks));
    m.write16(ticks_at + 2, static_cast<uint16_t>(ticks >> 16));
    Regs hook;
    m.int86(0x1C, hook);
    m.out8(0x20, 0x20);
  }));
}

void Pit::start_counting() {
  started_ = machine_.now();
  phase_clocks_ = NEVER;  // the clocks count from the new start
  interrupts_ = 0;
  schedule_next();
}

void Pit::schedule_next() {
  // Worked out from started_, not from the previous deadline, so rounding cannot add up over many
  // interrupts.
  next_interrupt_ = started_ + tick_time((interrupts_ + 1) * divisor_, PIT_INPUT_HZ);
  machine_.reschedule(*this);
}

Time Pit::fire_event() {
  ++interrupts_;
  schedule_next();
  machine_.raise_irq(0);
  return next_interrupt_;
}

// Moving forward within one period only adds the difference: phase 100, 50 clocks later, gives
// 150. Reaching the period's end, a new period or an earlier time needs the division.
uint32_t Pit::phase_at(uint64_t clocks, uint32_t period) const {
  if (period == phase_period_ && clocks >= phase_clocks_ && clocks - phase_clocks_ < period - phase_) {
    phase_ += static_cast<uint32_t>(clocks - phase_clocks_);
  } else {
    phase_ = static_cast<uint32_t>(clocks % period);
    phase_period_ = period;
  }
  phase_clocks_ = clocks;
  return phase_;
}

Pit::Counting Pit::counting() const {
  if (mode_ == 3) {
    // Counts by two from the (even) reload value, reloading every half period.
    const uint32_t top = divisor_ & ~1u;
    // Divisor 65536 gives length 32768: the count runs from 65536, read as 0 in 16 bits, down to
    // 2.
    return {top, 2, top / 2};
  }
  return {divisor_, 1, divisor_};
}

uint16_t Pit::counter_at(Time t) const {
  if (next_interrupt_ == NEVER) return static_cast<uint16_t>(divisor_);  // waiting for a divisor
  const Counting counting = this->counting();
  return static_cast<uint16_t>(counting.top - counting.step * phase_at(pit_clocks_in(t - started_), counting.length));
}

uint8_t Pit::in(uint16_t port) {
  if (port != PIT_COUNTER0_PORT) return 0xFF;
  const uint16_t value = latched_ ? latch_ : counter_at(machine_.now());
  uint8_t result = 0;
  switch (access_) {
    case Access::Low: result = static_cast<uint8_t>(value); break;
    case Access::High: result = static_cast<uint8_t>(value >> 8); break;
    default:
      result = read_high_next_ ? static_cast<uint8_t>(value >> 8) : static_cast<uint8_t>(value);
      // The latch outlives the low read so that both bytes come from one count.
      if (read_high_next_) latched_ = false;
      read_high_next_ = !read_high_next_;
      return result;
  }
  latched_ = false;
  return result;
}

void Pit::out(uint16_t port, uint8_t value) {
  if (port == CONTROL_PORT) {
    const ControlWord control{value};
    if (control.counter() != 0) return;  // channels 1 and 2 (and the read-back command)
    if (control.access() == Access::Latch) {
      if (!latched_) {
        latch_ = counter_at(machine_.now());
        latched_ = true;
      }
      return;
    }
    access_ = control.access();
    mode_ = control.mode();
    write_high_next_ = false;
    read_high_next_ = false;
    latched_ = false;
    next_interrupt_ = NEVER;  // stopped until the divisor is written
    machine_.reschedule(*this);
    return;
  }
  if (port != PIT_COUNTER0_PORT) return;
  uint16_t count = 0;
  switch (access_) {
    case Access::Low: count = value; break;
    case Access::High: count = static_cast<uint16_t>(value << 8); break;
    default:
      if (!write_high_next_) {
        // The divisor stays untouched until the high byte arrives: 00h then 10h gives 1000h.
        pending_low_ = value;
        write_high_next_ = true;
        return;
      }
      write_high_next_ = false;
      count = static_cast<uint16_t>(pending_low_ | (value << 8));
  }
  divisor_ = count == 0 ? 65536u : count;
  // This also keeps the period length above zero: in mode 3 a divisor of 1 would make phase_at
  // divide by 0.
  if (divisor_ < 2) divisor_ = 2;  // 1 is illegal (see the header)
  start_counting();
}

}  // namespace platform
