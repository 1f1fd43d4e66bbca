// The periodic timers in machine time: the RTC's periodic interrupt, the PIT's channel 0 and
// its counter readback, the BIOS tick count.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/pit.h"
#include "platform/rtc.h"

namespace platform {
namespace {

struct TimersTest : ::testing::Test {
  Machine m;
  MachineScope scope{m};
  std::vector<Time> entries;

  void write_cmos(uint8_t index, uint8_t value) {
    out8(0x70, index);
    out8(0x71, value);
  }
  uint8_t read_cmos(uint8_t index) {
    out8(0x70, index);
    return in8(0x71);
  }
  // The sound system's way of turning the RTC's periodic interrupt on at a rate.
  void start_rtc(uint8_t rate, bool acknowledge = true) {
    m.set_vector(0x70, m.register_routine([this, acknowledge](Regs&) {
      entries.push_back(m.now());
      if (acknowledge) read_cmos(0x0C);
      out8(0xA0, 0x20);
      out8(0x20, 0x20);
    }));
    cli();
    write_cmos(0x0A, static_cast<uint8_t>((read_cmos(0x0A) & 0xF0) | rate));
    write_cmos(0x0B, static_cast<uint8_t>(read_cmos(0x0B) | 0x40));
    out8(0xA1, static_cast<uint8_t>(in8(0xA1) & ~0x01));
    sti();
  }
};

// Interrupts over one machine second: the n-th after the first comes n periods later.
struct RateCase {
  const char* name;
  bool rtc;
  uint32_t setting;  // rate select, or PIT divisor (0 = 65536)
  double hz;
};

TEST(TimerRates, InterruptRateFollowsTheProgrammedSettingInMachineTime) {
  const RateCase cases[] = {
      {"rtc rate 6", true, 6, 1024.0},
      {"rtc rate 3", true, 3, 8192.0},
      {"rtc rate 15", true, 15, 2.0},
      {"pit 1165", false, 1165, 1193182.0 / 1165},
      {"pit 0", false, 0, 1193182.0 / 65536},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    MachineScope scope(m);
    std::vector<Time> entries;
    if (c.rtc) {
      m.set_vector(0x70, m.register_routine([&](Regs&) {
        entries.push_back(m.now());
        out8(0x70, 0x0C);
        in8(0x71);
        out8(0xA0, 0x20);
        out8(0x20, 0x20);
      }));
      out8(0x70, 0x0A);
      out8(0x71, static_cast<uint8_t>(0x20 | c.setting));
      out8(0x70, 0x0B);
      out8(0x71, 0x42);
      out8(0xA1, 0xFE);
    } else {
      m.set_vector(0x08, m.register_routine([&](Regs&) {
        entries.push_back(m.now());
        out8(0x20, 0x20);
      }));
      out8(0x43, 0x36);
      out8(0x40, static_cast<uint8_t>(c.setting));
      out8(0x40, static_cast<uint8_t>(c.setting >> 8));
    }
    const auto per_second = static_cast<size_t>(c.hz);
    while (entries.size() < per_second + 1) idle();
    const double span = static_cast<double>(entries[per_second] - entries[0]) / PS_PER_SECOND;
    EXPECT_NEAR(span, static_cast<double>(per_second) / c.hz, 20e-6);
  }
}

TEST_F(TimersTest, RtcWithoutAcknowledgeStopsInterrupting) {
  start_rtc(6, false);
  const Time start = m.now();
  while (m.now() < start + 20 * PS_PER_MS) idle();
  EXPECT_EQ(entries.size(), 1u);
  read_cmos(0x0C);  // the late acknowledge lets the next tick through
  const Time resumed = m.now();
  while (m.now() < resumed + 2 * PS_PER_MS) idle();
  EXPECT_EQ(entries.size(), 2u);
}

TEST_F(TimersTest, RtcFlagsAreClearedByReading) {
  const Time start = m.now();
  while (m.now() < start + 2 * PS_PER_MS) in8(0x61);  // 1024 Hz ticks pass, interrupt off
  EXPECT_EQ(read_cmos(0x0C) & 0xC0, 0x40);           // periodic flag, no interrupt flag
  EXPECT_EQ(read_cmos(0x0C), 0x00);
  EXPECT_EQ(read_cmos(0x0A) & 0x0F, 6);
  EXPECT_EQ(m.rtc().periodic_hz(), 1024u);
}

TEST_F(TimersTest, RtcLineIsMaskedUntilTheProgramOpensIt) {
  m.set_vector(0x70, m.register_routine([this](Regs&) { entries.push_back(m.now()); }));
  write_cmos(0x0B, 0x42);
  const Time start = m.now();
  while (m.now() < start + 5 * PS_PER_MS) idle();
  EXPECT_TRUE(entries.empty());
}

struct CounterCase {
  uint32_t divisor;
  uint8_t mode_command;
  uint64_t clocks;
  uint16_t expected;
};

TEST_F(TimersTest, CounterDropsByTwoPerClockInSquareWaveMode) {
  const CounterCase cases[] = {
      {1000, 0x36, 0, 1000},  {1000, 0x36, 1, 998}, {1000, 0x36, 249, 502},
      {1000, 0x36, 499, 2},   {1000, 0x36, 500, 1000}, {1000, 0x36, 750, 500},
      {0, 0x36, 1, 65534},    {0, 0x36, 32768, 0},
      {1000, 0x34, 1, 999},   {1000, 0x34, 999, 1},   {1000, 0x34, 1000, 1000},  // mode 2
  };
  for (const CounterCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "divisor " << c.divisor << " command " << int{c.mode_command}
                                      << " after " << c.clocks << " clocks");
    out8(0x43, c.mode_command);
    out8(0x40, static_cast<uint8_t>(c.divisor));
    out8(0x40, static_cast<uint8_t>(c.divisor >> 8));
    const Time started = m.now() - PORT_ACCESS_COST;  // the count starts with the high byte
    // Just after the clock edge, which tick_time() rounds down to.
    EXPECT_EQ(m.pit().counter_at(started + tick_time(c.clocks, PIT_INPUT_HZ) + 1), c.expected);
  }
}

// Reads that follow each other at any spacing, however the counter finds its place, give the
// count of the clock edges passed: clock n has happened from n x 10^12 / PIT_INPUT_HZ ps on.
TEST_F(TimersTest, SuccessiveReadsAtAnySpacingCountEveryClockEdge) {
  struct Spacing {
    const char* name;
    std::vector<Time> steps;  // repeated in turn
  };
  const WideTime ps = PS_PER_SECOND;
  const auto edge = [&](uint64_t n) { return static_cast<Time>((WideTime{n} * ps + PIT_INPUT_HZ - 1) / PIT_INPUT_HZ); };
  const Spacing spacings[] = {
      {"a port access apart", {PORT_ACCESS_COST}},
      {"mixed short and long", {1, 300'000, 2 * PORT_ACCESS_COST, 7'000'000, 9'000'000, PS_PER_MS}},
      {"backwards-free jumps past many clocks", {40 * PS_PER_US, 3, PS_PER_MS / 3}},
  };
  for (const Spacing& spacing : spacings) {
    for (uint32_t divisor : {0u, 1165u, 1000u}) {
      out8(0x43, 0x36);
      out8(0x40, static_cast<uint8_t>(divisor));
      out8(0x40, static_cast<uint8_t>(divisor >> 8));
      const Time started = m.now() - PORT_ACCESS_COST;
      const uint32_t start = (divisor == 0 ? 65536u : divisor) & ~1u;
      const auto expected = [&](Time t) {
        const auto clocks = static_cast<uint64_t>((WideTime{t - started} * PIT_INPUT_HZ) / ps);
        return static_cast<uint16_t>(start - 2 * (clocks % (start / 2)));
      };
      Time t = m.now();
      for (int i = 0; i < 3000; ++i) {
        t += spacing.steps[i % spacing.steps.size()];
        ASSERT_EQ(m.pit().counter_at(t), expected(t)) << spacing.name << ", divisor " << divisor << ", read " << i;
      }
      // Either side of one edge, read in order.
      const uint64_t n = static_cast<uint64_t>((WideTime{t - started} * PIT_INPUT_HZ) / ps) + 5;
      for (Time at : {started + edge(n) - 1, started + edge(n), started + edge(n + 1) - 1, started + edge(n + 1)}) {
        EXPECT_EQ(m.pit().counter_at(at), expected(at)) << spacing.name << ", divisor " << divisor;
      }
    }
  }
}

TEST_F(TimersTest, CounterReadsLowThenHighByteAsItRuns) {
  out8(0x43, 0x36);
  out8(0x40, 0x8D);  // 1165
  out8(0x40, 0x04);
  // Without a latch each byte is the count at its own read: the halves of one reading can come
  // from either side of a borrow.
  for (int i = 0; i < 50; ++i) {
    const Time t_low = m.now();
    const uint8_t low = in8(0x40);
    const Time t_high = m.now();
    const uint8_t high = in8(0x40);
    EXPECT_EQ(low, static_cast<uint8_t>(m.pit().counter_at(t_low)));
    EXPECT_EQ(high, static_cast<uint8_t>(m.pit().counter_at(t_high) >> 8));
    EXPECT_EQ(low % 2, 0);
  }
}

TEST_F(TimersTest, LatchHoldsTheCountUntilBothBytesAreRead) {
  out8(0x43, 0x36);
  out8(0x40, 0x00);
  out8(0x40, 0x10);  // 4096
  for (int i = 0; i < 20; ++i) in8(0x61);
  const uint16_t expected = m.pit().counter_at(m.now());
  out8(0x43, 0x00);  // latch channel 0
  for (int i = 0; i < 20; ++i) in8(0x61);
  const uint8_t low = in8(0x40);
  const uint8_t high = in8(0x40);
  EXPECT_EQ(static_cast<uint16_t>(low | high << 8), expected);
  EXPECT_NE(m.pit().counter_at(m.now()), expected);
}

TEST_F(TimersTest, BiosTimerCountsTicksInTheDataArea) {
  const uint32_t ticks_at = linear(BDA_SEGMENT, BDA_TIMER_TICKS);
  EXPECT_EQ(m.read16(ticks_at), 0);
  while (m.now() < PS_PER_SECOND) idle();
  EXPECT_EQ(m.read16(ticks_at), 18);  // 18.2 Hz

  m.write16(ticks_at, static_cast<uint16_t>(BIOS_TICKS_PER_DAY - 1));
  m.write16(ticks_at + 2, static_cast<uint16_t>((BIOS_TICKS_PER_DAY - 1) >> 16));
  const Time before = m.now();
  while (m.now() < before + 60 * PS_PER_MS) idle();
  EXPECT_EQ(m.read16(ticks_at) | (m.read16(ticks_at + 2) << 16), 0);
  EXPECT_EQ(m.read8(linear(BDA_SEGMENT, BDA_TIMER_ROLLOVER)), 1);
}

}  // namespace
}  // namespace platform
