// The machine clock: pacing, idling, poll skipping, real-time following and the determinism of
// offline runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/recording_host.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace platform {
namespace {

void wait_retrace() {
  while (in8(0x3DA) & 0x08) {}
  while (!(in8(0x3DA) & 0x08)) {}
}

// The RTC at 1024 Hz with a handler that logs its entry times.
void start_rtc_log(Machine& m, std::vector<Time>& log) {
  m.set_vector(0x70, m.register_routine([&m, &log](Regs&) {
    log.push_back(m.now());
    out8(0x70, 0x0C);
    in8(0x71);
    out8(0xA0, 0x20);
    out8(0x20, 0x20);
  }));
  out8(0x70, 0x0B);
  out8(0x71, 0x42);
  out8(0xA1, 0xFE);
}

TEST(Clock, PaceFrameReturnsAtTheRetraceItsHoldEnds) {
  Machine m;
  MachineScope scope(m);
  pace_frame(2);
  EXPECT_EQ(m.now(), retrace_start_time(1));
  m.advance(PS_PER_MS);  // a frame drawn within one refresh: held for the rest of both
  pace_frame(2);
  EXPECT_EQ(m.now(), retrace_start_time(3));
  m.advance(retrace_start_time(6) - m.now() + PS_PER_MS);  // a frame late by three refreshes
  pace_frame(2);
  EXPECT_EQ(m.now(), retrace_start_time(7));  // the next retrace only: no catching up
  pace_frame(1);
  EXPECT_EQ(m.now(), retrace_start_time(8));
  pace_frame(5);
  EXPECT_EQ(m.now(), retrace_start_time(13));
}

// Whatever a loop's frames cost, short of a refresh, the display shows every frame for exactly
// the refreshes asked: no frame is ever held one refresh longer than the others.
TEST(Clock, PacedFramesAreHeldEvenlyForAMinute) {
  for (const unsigned retraces : {1u, 2u, 5u}) {
    testing::RecordingHost host;
    Machine m(MachineConfig{}, &host);
    MachineScope scope(m);
    uint8_t* text = m.at(0xB8000);
    for (int frame = 0; frame < 4200 / static_cast<int>(retraces); ++frame) {
      text[0] = static_cast<uint8_t>(frame);
      m.advance(static_cast<Time>(frame % 7) * PS_PER_MS);
      pace_frame(retraces);
    }
    size_t run = 0;
    for (size_t i = 1; i < host.frames.size(); ++i) {
      if (host.frames[i].first_pixel == host.frames[i - 1].first_pixel) {
        ++run;
        continue;
      }
      EXPECT_EQ(run + 1, retraces) << "retraces " << retraces << ", frame " << i;
      run = 0;
    }
  }
}

TEST(Clock, AGivenFrameRateOverridesEveryLoopsPaceInWholeRetraces) {
  struct Case {
    unsigned fps, retraces;
  };
  for (const Case c : {Case{35, 2}, Case{70, 1}, Case{1000, 1}, Case{47, 1}, Case{46, 2},
                       Case{23, 3}, Case{9, 8}, Case{8, 9}, Case{1, 70}})
    EXPECT_EQ(pace_retraces_for_fps(c.fps), c.retraces) << c.fps;
  MachineConfig config;
  config.pace_fps = 70;
  Machine m(config);
  MachineScope scope(m);
  pace_frame(5);
  EXPECT_EQ(m.now(), retrace_start_time(0));
  pace_frame(2);
  EXPECT_EQ(m.now(), retrace_start_time(1));
}

TEST(Clock, IdleReturnsAfterTheNextInterruptOrEvent) {
  Machine m;
  MachineScope scope(m);
  std::vector<Time> rtc;
  start_rtc_log(m, rtc);
  idle();
  ASSERT_EQ(rtc.size(), 1u);
  EXPECT_EQ(rtc[0], tick_time(1, 1024));
  idle();
  EXPECT_EQ(rtc.size(), 2u);
  // With interrupts off, a device event still ends the halt, and the request waits.
  cli();
  const Time before = m.now();
  idle();
  EXPECT_EQ(rtc.size(), 2u);
  EXPECT_GT(m.now(), before);
  sti();
  EXPECT_EQ(rtc.size(), 3u);
}

TEST(Clock, PollingSkipsToTheNextEventOfAnyDevice) {
  Machine m;
  MachineScope scope(m);
  std::vector<Time> rtc;
  start_rtc_log(m, rtc);
  wait_retrace();
  // The timer handler ran at each of its ticks while the loop polled the VGA.
  const size_t expected = static_cast<size_t>(retrace_start_time(0) * 1024 / PS_PER_SECOND);
  ASSERT_EQ(rtc.size(), expected);
  for (size_t i = 0; i < rtc.size(); ++i) {
    EXPECT_GE(rtc[i], tick_time(i + 1, 1024));
    EXPECT_LT(rtc[i] - tick_time(i + 1, 1024), 10 * PS_PER_US);
  }
}

TEST(Clock, BiosKeyboardWaitsIdlingAndPeekUsesCarry) {
  testing::RecordingHost host;
  host.keys = {0x1C0D, 0x011B};
  host.polls_before_key = 5;
  Machine m(MachineConfig{}, &host);
  MachineScope scope(m);
  Regs regs;
  regs.ax = 0x0100;
  int86(0x16, regs);
  EXPECT_TRUE(regs.carry);  // nothing yet
  regs.ax = 0x0000;
  const Time before = m.now();
  int86(0x16, regs);
  EXPECT_EQ(regs.ax, 0x1C0D);
  EXPECT_GT(m.now(), before + PS_PER_MS);  // time ran while it waited
  regs.ax = 0x0100;
  int86(0x16, regs);
  EXPECT_FALSE(regs.carry);
  EXPECT_EQ(regs.ax, 0x011B);
  regs.ax = 0x0000;
  int86(0x16, regs);  // the peeked key is still there
  EXPECT_EQ(regs.ax, 0x011B);
}

// A real-time host whose clock the test moves; sleeping moves it to the wake-up time.
struct ClockHost : Host {
  Time host_now = 0;
  std::vector<Time> sleeps;
  bool realtime() const override { return true; }
  Time host_time() override { return host_now; }
  void sleep_until(Time t) override {
    sleeps.push_back(t);
    if (t > host_now) host_now = t;
  }
};

TEST(Clock, RealTimeFollowsTheHostAndSleepsWhenAhead) {
  ClockHost host;
  Machine m(MachineConfig{}, &host);
  MachineScope scope(m);
  std::vector<Time> rtc;
  start_rtc_log(m, rtc);

  // The host ran on by 50 ms (a stall): every tick in between is delivered, in order.
  host.host_now = 50 * PS_PER_MS;
  in8(0x61);
  EXPECT_GE(m.now(), 50 * PS_PER_MS);
  EXPECT_EQ(rtc.size(), static_cast<size_t>(50 * 1024 / 1000));
  for (size_t i = 1; i < rtc.size(); ++i) EXPECT_LT(rtc[i - 1], rtc[i]);

  // Waiting for retrace jumps ahead of the host; the machine then sleeps instead of racing on.
  host.sleeps.clear();
  wait_retrace();
  EXPECT_FALSE(host.sleeps.empty());
  EXPECT_LE(m.now() - host.host_now, 2 * PS_PER_MS + 10 * PS_PER_US);
}

// An offline program that uses every time source: the same trace on every run.
std::vector<std::string> traced_run() {
  testing::RecordingHost host;
  Machine m(MachineConfig{}, &host);
  std::vector<std::string> trace;
  ProgramImage image;
  image.paragraphs = 0x10;
  m.exec(image, [&](Regs&) {
    std::vector<Time> rtc;
    start_rtc_log(m, rtc);
    out8(0x43, 0x36);
    out8(0x40, 0x8D);
    out8(0x40, 0x04);
    for (int frame = 0; frame < 5; ++frame) {
      wait_retrace();
      const uint8_t low = in8(0x40);
      const uint8_t high = in8(0x40);
      pace_frame(2);
      mark("frame");
      trace.push_back(std::to_string(m.now()) + " " + std::to_string(rtc.size()) + " " +
                      std::to_string(low | high << 8));
    }
  });
  trace.push_back(std::to_string(host.frames.size()) + " frames, " + std::to_string(host.markers.size()) + " markers");
  return trace;
}

TEST(Clock, OfflineRunsAreDeterministic) {
  const std::vector<std::string> first = traced_run();
  EXPECT_EQ(first, traced_run());
  EXPECT_NE(first.back().find(", 5 markers"), std::string::npos);
}

}  // namespace
}  // namespace platform
