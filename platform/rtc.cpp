#include "platform/rtc.h"

#include <bit>

namespace platform {

namespace {
constexpr uint8_t REG_SECONDS = 0x00, REG_MINUTES = 0x02, REG_HOURS = 0x04, REG_WEEKDAY = 0x06,
                  REG_DAY = 0x07, REG_MONTH = 0x08, REG_YEAR = 0x09, REG_A = 0x0A, REG_B = 0x0B,
                  REG_C = 0x0C, REG_D = 0x0D, REG_CENTURY = 0x32;
constexpr uint8_t B_PERIODIC_ENABLE = 0x40;
constexpr uint8_t B_BINARY = 0x04;
constexpr uint8_t C_INTERRUPT = 0x80;
constexpr uint8_t C_PERIODIC = 0x40;
constexpr uint8_t RTC_IRQ = 8;

uint8_t to_bcd(unsigned v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); }

// The periodic rate of register 0Ah's rate select, in Hz.
uint32_t rate_hz(uint8_t register_a) {
  const unsigned rate = register_a & 0x0F;
  if (rate == 0) return 0;
  if (rate <= 2) return 256u >> (rate - 1);
  return 32768u >> (rate - 1);
}

}  // namespace

Rtc::Rtc(Machine& machine) : Device(KeepsNothingLazily{}), machine_(machine) {
  ram_[REG_A] = 0x26;  // 32.768 kHz time base, 1024 Hz rate select
  set_periodic_rate();
  ram_[REG_B] = 0x02;  // 24-hour clock, BCD, no interrupts enabled
  ram_[REG_D] = 0x80;  // battery good
  // A fixed date for the clock: Wednesday 1 June 1994, midnight at power-on.
  ram_[REG_WEEKDAY] = 4;
  ram_[REG_DAY] = 0x01;
  ram_[REG_MONTH] = 0x06;
  ram_[REG_YEAR] = 0x94;
  ram_[REG_CENTURY] = 0x19;
  machine_.map_ports(CMOS_INDEX_PORT, 2, this);
  machine_.attach(this);

  machine_.set_vector(0x70, machine_.register_routine([&m = machine_](Regs&) {
    m.out8(CMOS_INDEX_PORT, REG_C);
    (void)m.in8(0x71);
    m.out8(0xA0, 0x20);
    m.out8(0x20, 0x20);
  }));
}

void Rtc::set_periodic_rate() {
  periodic_hz_ = rate_hz(ram_[REG_A]);
  rate_shift_ = periodic_hz_ != 0 ? std::countr_zero(periodic_hz_) : 0;
}

uint64_t Rtc::ticks_before(Time t) const {
  const uint32_t hz = periodic_hz();
  if (hz == 0) return 0;
  return ticks_within(t, hz);
}

void Rtc::reschedule() {
  const uint32_t hz = periodic_hz();
  ticks_seen_ = ticks_before(machine_.now());
  if (hz == 0 || !(ram_[REG_B] & B_PERIODIC_ENABLE)) {
    next_tick_ = NEVER;
  } else {
    next_tick_index_ = ticks_seen_ + 1;
    next_tick_ = tick_time(next_tick_index_, hz);
  }
  machine_.reschedule(*this);
}

Time Rtc::fire_event() {
  ticks_seen_ = next_tick_index_;
  next_tick_ = binary_tick_time(++next_tick_index_, rate_shift_);
  const bool line_was_up = (flags_ & C_INTERRUPT) != 0;
  flags_ |= C_PERIODIC | C_INTERRUPT;
  if (!line_was_up) machine_.raise_irq(RTC_IRQ);
  return next_tick_;
}

uint8_t Rtc::clock_field(uint8_t index) const {
  const uint64_t seconds = machine_.now() / PS_PER_SECOND;
  unsigned v = 0;
  switch (index) {
    case REG_SECONDS: v = static_cast<unsigned>(seconds % 60); break;
    case REG_MINUTES: v = static_cast<unsigned>(seconds / 60 % 60); break;
    case REG_HOURS: v = static_cast<unsigned>(seconds / 3600 % 24); break;
    default: return ram_[index];
  }
  return (ram_[REG_B] & B_BINARY) ? static_cast<uint8_t>(v) : to_bcd(v);
}

uint8_t Rtc::read_register(uint8_t index) {
  switch (index) {
    case REG_SECONDS:
    case REG_MINUTES:
    case REG_HOURS:
      return clock_field(index);
    default:
      return ram_[index];
  }
}

// Ticks that passed without an event (periodic interrupt off) still set the flag.
void Rtc::count_unseen_ticks() {
  const uint64_t ticks = ticks_before(machine_.now());
  if (ticks > ticks_seen_) {
    flags_ |= C_PERIODIC;
    ticks_seen_ = ticks;
  }
}

inline uint8_t Rtc::read_flags() {
  // Before a scheduled tick every earlier one has been seen: nothing to count.
  if (next_tick_ == NEVER || machine_.now() >= next_tick_) count_unseen_ticks();
  const uint8_t value = flags_;
  flags_ = 0;
  machine_.lower_irq(RTC_IRQ);
  return value;
}

void Rtc::write_register(uint8_t index, uint8_t value) {
  switch (index) {
    case REG_A:
      ram_[REG_A] = static_cast<uint8_t>(value & 0x7F);  // the update-in-progress bit is read-only
      set_periodic_rate();
      reschedule();
      return;
    case REG_B:
      ram_[REG_B] = value;
      reschedule();
      return;
    case REG_C:
    case REG_D:
      return;  // read-only
    default:
      ram_[index] = value;
  }
}

uint8_t Rtc::in(uint16_t port) {
  if (port == CMOS_INDEX_PORT) return 0xFF;  // the index register is write-only
  // Register C is read by every periodic interrupt's handler: its path stays clear of the
  // clock fields' divisions.
  if (index_ == REG_C) return read_flags();
  return read_register(index_);
}

void Rtc::out(uint16_t port, uint8_t value) {
  if (port == CMOS_INDEX_PORT) index_ = value & CMOS_INDEX_MASK;
  else write_register(index_, value);
}

}  // namespace platform
