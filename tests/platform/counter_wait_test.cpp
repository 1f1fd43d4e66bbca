// A counter wait answered in one call against the same wait read pair by pair: two machines
// built and driven the same way must come out of it alike, in what the wait read, in machine
// time, in the interrupts taken during it and in what later reads find.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/counter_wait.h"
#include "platform/machine.h"
#include "platform/pit.h"

namespace platform {
namespace {

enum class During {
  Nothing,           // the timer's line masked: its events still come, no interrupt does
  Timer,             // IRQ 0 taken within the wait
  TimerReadingByte,  // IRQ 0 taken, its handler reading one byte of the counter (the flip-flop turns)
  TimerHeld,         // IRQ 0 due within the wait with the interrupt flag clear
  Card,              // the card streaming short blocks, its IRQ 5 taken within the wait
  CardHeld,          // the same with the interrupt flag clear
};

struct WaitCase {
  const char* name;
  uint8_t mode;       // 2 or 3
  uint32_t divisor;   // as written: 0 is 65536
  uint16_t clocks;
  uint32_t max_pairs;
  During during = During::Nothing;
  bool latch_pending = false;  // a latch command between the first reading and the wait
  // Where the waits start after the divisor was written: every `offset_step` from
  // `first_offset`. The default step is not a whole number of microseconds, so that the reads
  // fall at every phase of the input clock and of short reload periods.
  Time first_offset = 5 * PS_PER_MS;
  Time offset_step = 37'000'337;
};

struct Outcome {
  CounterWait wait;
  Time divisor_written = 0;  // the moment the divisor's high byte was written: counting starts
  Time begin = 0;            // the wait's first read
  Time end = 0;
  std::vector<Time> interrupts;
  std::vector<uint8_t> later_bytes;
  Time later_end = 0;
  uint16_t count_at_last_low_read = 0;  // what a latch at the last pair's low read would have held
};

constexpr uint16_t COUNTER = PIT_COUNTER0_PORT;

uint16_t read_pair() {
  const uint8_t low = in8(COUNTER);
  const uint8_t high = in8(COUNTER);
  return static_cast<uint16_t>(low | (high << 8));
}

CounterWait read_pair_by_pair(uint16_t start, uint16_t clocks, uint32_t max_pairs) {
  CounterWait wait;
  while (wait.pairs < max_pairs) {
    wait.value = read_pair();
    ++wait.pairs;
    if (static_cast<uint16_t>(start - wait.value) >= clocks) break;
  }
  return wait;
}

// The card plays 16-byte single-cycle blocks at 22 kHz (one every 0.7 ms), restarting the next
// from its interrupt, so that its byte reads and block ends fall inside every wait.
void start_card(Machine& m, std::vector<Time>& interrupts) {
  m.set_vector(0x0D, m.register_routine([&m, &interrupts](Regs&) {
    interrupts.push_back(m.now());
    in8(0x22E);
    for (uint8_t b : {0x14, 0x0F, 0x00}) out8(0x22C, b);
    out8(0x20, 0x20);
  }));
  out8(0x21, static_cast<uint8_t>(in8(0x21) & ~(1 << 5)));
  out8(0x0A, 0x05);
  out8(0x0B, 0x59);
  out8(0x0C, 0);
  for (uint8_t b : {0x00, 0x00}) out8(0x02, b);
  for (uint8_t b : {0xFF, 0x0F}) out8(0x03, b);
  out8(0x83, 0x01);
  out8(0x0A, 0x01);
  for (uint8_t b : {0xD1, 0x40, 211, 0x14, 0x0F, 0x00}) out8(0x22C, b);
}

void hook_timer(Machine& m, std::vector<Time>& interrupts, bool read_byte) {
  m.set_vector(0x08, m.register_routine([&m, &interrupts, read_byte](Regs&) {
    interrupts.push_back(m.now());
    if (read_byte) in8(COUNTER);
    out8(0x20, 0x20);
  }));
}

Outcome run(const WaitCase& c, int offset, bool in_one_call) {
  MachineConfig config;
  config.ems = false;  // nothing here needs it, and building its store for every run is slow
  Machine m(config);
  MachineScope scope(m);
  Outcome out;
  const bool timer = c.during == During::Timer || c.during == During::TimerReadingByte || c.during == During::TimerHeld;
  if (timer) {
    hook_timer(m, out.interrupts, c.during == During::TimerReadingByte);
  } else {
    out8(0x21, static_cast<uint8_t>(in8(0x21) | 1));
  }
  if (c.during == During::Card || c.during == During::CardHeld) start_card(m, out.interrupts);
  out8(0x43, static_cast<uint8_t>(0x30 | (c.mode << 1)));
  out8(COUNTER, static_cast<uint8_t>(c.divisor));
  out.divisor_written = m.now();
  out8(COUNTER, static_cast<uint8_t>(c.divisor >> 8));
  m.advance(c.first_offset + static_cast<Time>(offset) * c.offset_step);
  const bool held = c.during == During::TimerHeld || c.during == During::CardHeld;
  if (held) cli();
  const uint16_t start = read_pair();
  if (c.latch_pending) out8(0x43, 0x00);
  out.begin = m.now();
  out.wait = in_one_call ? read_counter_until(COUNTER, start, c.clocks, c.max_pairs)
                         : read_pair_by_pair(start, c.clocks, c.max_pairs);
  out.end = m.now();
  out.count_at_last_low_read = m.pit().counter_at(out.end - 2 * PORT_ACCESS_COST);
  if (held) sti();
  for (int i = 0; i < 3; ++i) out.later_bytes.push_back(in8(COUNTER));
  out8(0x43, 0x00);
  out.later_bytes.push_back(in8(COUNTER));
  out.later_bytes.push_back(in8(COUNTER));
  out.later_end = m.now();
  return out;
}

const WaitCase CASES[] = {
    {"square wave at the PC's rate", 3, 0, 1193, 500'000},
    {"rate generator at the PC's rate", 2, 0, 1193, 500'000},
    {"square wave, odd divisor reloading within the wait", 3, 2049, 1193, 500'000},
    {"rate generator, even divisor reloading within the wait", 2, 1500, 1193, 500'000},
    {"rate generator, divisor shorter than the wait", 2, 1000, 1193, 500'000},
    {"square wave at the sound system's compatibility rate: a wrap ends the wait", 3, 1165, 1193, 500'000},
    {"square wave, divisor 3: the count stands at 2", 3, 3, 1193, 3'000},
    {"read limit reached before the count has fallen", 3, 0, 1193, 100},
    {"one pair's worth of clocks", 3, 0, 2, 500'000},
    {"no clocks at all: the first pair ends it", 2, 0, 0, 500'000},
    {"a step of the high byte's worth", 2, 0, 256, 500'000},
    {"several milliseconds", 3, 0, 9000, 500'000},
    {"a latch left pending", 3, 0, 1193, 500'000, During::Nothing, true},
    {"a latch left pending, rate generator", 2, 0x8000, 1193, 500'000, During::Nothing, true},
    {"timer interrupt taken within the wait", 3, 1000, 1193, 500'000, During::Timer},
    {"timer interrupt taken, rate generator", 2, 900, 1193, 500'000, During::Timer},
    {"timer interrupt whose handler turns the flip-flop", 3, 1000, 1193, 5'000, During::TimerReadingByte},
    {"timer interrupt due with the flag clear", 3, 1000, 1193, 500'000, During::TimerHeld},
    {"card interrupt and byte reads within the wait", 3, 0, 1193, 500'000, During::Card},
    {"card interrupt due with the flag clear", 3, 0, 1193, 500'000, During::CardHeld},
    // 41 x 14551 clocks are exactly half a second: the interrupt is due just as a read ends.
    {"timer interrupt due at the very end of a read", 2, 14551, 1193, 500'000, During::Timer, false,
     499 * PS_PER_MS, 13 * PS_PER_US},
};

constexpr int OFFSETS = 40;

TEST(CounterWait, OneCallLeavesEverythingAsThePairsReadOneByOne) {
  for (const WaitCase& c : CASES) {
    for (int i = 0; i < OFFSETS; ++i) {
      const Outcome pairs = run(c, i, false);
      const Outcome call = run(c, i, true);
      const std::string where = std::string(c.name) + ", start offset " + std::to_string(i);
      ASSERT_EQ(call.wait.pairs, pairs.wait.pairs) << where;
      ASSERT_EQ(call.wait.value, pairs.wait.value) << where;
      ASSERT_EQ(call.end, pairs.end) << where;
      ASSERT_EQ(call.interrupts, pairs.interrupts) << where;
      ASSERT_EQ(call.later_bytes, pairs.later_bytes) << where;
      ASSERT_EQ(call.later_end, pairs.later_end) << where;
    }
  }
}

const WaitCase& first_case(During during) {
  for (const WaitCase& c : CASES) {
    if (c.during == during) return c;
  }
  throw std::logic_error("no such case");
}
const WaitCase& case_named(std::string_view name) {
  for (const WaitCase& c : CASES) {
    if (c.name == name) return c;
  }
  throw std::logic_error("no such case");
}

// The comparison above is only as strong as its cases: they must reach the paths where an
// answer in one call could go wrong.
TEST(CounterWait, CasesReachStraddledPairsInterruptsAndTheReadLimit) {
  // A last pair whose reads straddled a step of the high byte ends the wait early: its value is
  // not the count its low read saw.
  int straddled_ends = 0;
  for (int i = 0; i < OFFSETS; ++i) {
    const Outcome out = run(case_named("square wave at the PC's rate"), i, true);
    if (out.wait.value != out.count_at_last_low_read) ++straddled_ends;
  }
  EXPECT_GT(straddled_ends, 0);

  const auto taken_from = [](const Outcome& out, Time t) {
    return std::count_if(out.interrupts.begin(), out.interrupts.end(), [t](Time at) { return at >= t; });
  };
  for (During during : {During::Timer, During::TimerReadingByte, During::Card}) {
    int taken_within = 0;
    for (int i = 0; i < OFFSETS; ++i) {
      const Outcome out = run(first_case(during), i, true);
      taken_within += taken_from(out, out.begin) > taken_from(out, out.end);
    }
    EXPECT_GT(taken_within, 0) << first_case(during).name;
  }
  // Interrupts held off during the wait come at the sti() after it.
  for (During during : {During::TimerHeld, During::CardHeld}) {
    const Outcome out = run(first_case(during), 0, true);
    EXPECT_EQ(taken_from(out, out.begin), taken_from(out, out.end));
    EXPECT_GT(taken_from(out, out.end), 0);
  }
  // One wait takes an interrupt at the very moment it is due, at the end of a read.
  const WaitCase& exact = case_named("timer interrupt due at the very end of a read");
  bool taken_when_due = false;
  for (int i = 0; i < OFFSETS; ++i) {
    const Outcome out = run(exact, i, true);
    const Time due = out.divisor_written + 500 * PS_PER_MS;
    taken_when_due |= due >= out.begin && due < out.end &&
                      std::find(out.interrupts.begin(), out.interrupts.end(), due) != out.interrupts.end();
  }
  EXPECT_TRUE(taken_when_due) << exact.name;

  const WaitCase& limited = case_named("read limit reached before the count has fallen");
  EXPECT_EQ(run(limited, 0, true).wait.pairs, limited.max_pairs) << limited.name;
}

}  // namespace
}  // namespace platform
