// The 8253/8254 programmable interval timer, channel 0: the system timer on IRQ 0.
//
// Channel 0 counts down at 1,193,182 input clocks a second from its divisor (0 means 65536). In
// mode 3 (square wave, what the BIOS and DOS programs use) the counter drops by two per input
// clock and reloads twice per output period; mode 2 (rate generator) drops by one and reloads
// once. Either way IRQ 0 comes once per divisor clocks, the first one a full period after the
// divisor was written. Writing the control word stops the channel until the new divisor is
// complete. Channels 1 and 2 accept their writes and read as FFh (nothing here uses the speaker
// or the refresh timer).
//
// Where this channel departs from the 8254 data sheet, and why:
// - Modes 0, 1, 4 and 5 count as mode 2 does: the programs here set only mode 3, and the one-shot
//   and strobe modes would need gate and output events this channel does not model.
// - A divisor of 1 runs as 2. The data sheet calls 1 illegal in modes 2 and 3 and says nothing
//   of what the chip then does; 2 is the shortest period it does define.
// - BCD counting (control word bit 0) is taken as binary: no program here asks for it.
// - Mode 3 with an odd divisor N: the chip splits each period into halves of (N + 1) / 2 and
//   (N - 1) / 2 clocks; here the count runs down from N - 1 by two and reloads every (N - 1) / 2
//   clocks, while the interrupts keep the exact N clocks, so the count slips a clock against
//   the interrupts once a period. A known difference, kept because what a read returns decides
//   how long a program's counter-timed waits run.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine.h"

namespace platform {

constexpr uint64_t PIT_INPUT_HZ = 1'193'182;
constexpr uint32_t BIOS_TICKS_PER_DAY = 0x1800B0;
constexpr uint16_t PIT_COUNTER0_PORT = 0x40;

// Input clocks that have passed `elapsed` picoseconds after a start (truncated: a clock edge
// counts once it has happened).
constexpr uint64_t pit_clocks_in(Time elapsed) { return ticks_within(elapsed, PIT_INPUT_HZ); }

// What a run of counter reads came to (Pit::read_pairs_until).
struct CounterPairRun {
  uint64_t pairs = 0;    // pairs read, the last included
  uint16_t value = 0;    // the last pair: its low read's low byte, its high read's high byte
  bool reached = false;  // the last pair's count had fallen far enough
};

class Pit : public Device {
 public:
  explicit Pit(Machine& machine);

  Time next_event() const override { return next_interrupt_; }
  Time fire_event() override;
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  uint32_t divisor() const { return divisor_; }
  // The channel 0 counter as a read at machine time `t` would see it.
  uint16_t counter_at(Time t) const;
  // Reads of channel 0 as (low, high) byte pairs, one read every `spacing` (not 0) from machine
  // time `first`, with nothing else reaching the timer in between, until a pair's count has
  // fallen `clocks` below `start` (mod 65536) or `max_pairs` (not 0) pairs were read. Each read
  // is answered as in() at its time answers it, so a pair whose two reads straddle a step of
  // the high byte reads the high byte after the step. The pairs are not visited one by one:
  // between a reload and the next, and between steps of the high byte, the count falls
  // linearly in time. The timer is left as the reads leave it. None when the reads would not
  // come as plain pairs (a latched count, the byte flip-flop at the high byte, a single-byte
  // access mode): then only reading them tells.
  std::optional<CounterPairRun> read_pairs_until(Time first, Time spacing, uint16_t start, uint16_t clocks,
                                                 uint64_t max_pairs);

 private:
  enum class Access : uint8_t { Latch = 0, Low = 1, High = 2, LowHigh = 3 };
  // The control word written to port 43h: counter select (bits 7-6; 3 is the 8254's read-back
  // command), access (bits 5-4; 0 latches the count), mode (bits 3-1; 6 and 7 are the chip's
  // aliases of 2 and 3) and BCD (bit 0).
  struct ControlWord {
    uint8_t value;
    unsigned counter() const { return value >> 6; }
    Access access() const { return static_cast<Access>((value >> 4) & 3); }
    uint8_t mode() const {
      const auto mode = static_cast<uint8_t>((value >> 1) & 7);
      return mode >= 6 ? static_cast<uint8_t>(mode - 4) : mode;
    }
  };
  // How the count runs within one reload period: `top` at the reload, `step` less every input
  // clock after it, for `length` clocks.
  struct Counting {
    uint32_t top;
    uint32_t step;
    uint32_t length;
    uint32_t at(uint64_t clocks) const { return top - step * static_cast<uint32_t>(clocks % length); }
  };
  Counting counting() const;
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
