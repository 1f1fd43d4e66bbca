// A machine put back to a snapshot runs a program exactly as a new machine does, however much
// the run before it changed: video mode, timers, expanded memory, DOS memory, the clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/snapshot.h"

namespace platform {
namespace {

// What a run leaves that the next run could see.
struct Observation {
  Time started = 0;
  Time ended = 0;
  uint32_t timer_ticks = 0;
  uint16_t ems_free_pages = 0;
  uint16_t ems_handle = 0;
  uint8_t video_mode = 0;
  // Found at the program's start, before it changes them.
  uint8_t mode_at_start = 0;
  uint8_t rtc_status_b_at_start = 0;
  uint16_t pit_count_at_start = 0;
  uint8_t pic_mask_at_start = 0;
  std::string environment;
  std::vector<uint8_t> memory;
  bool operator==(const Observation&) const = default;
};

// Changes everything a program can reach and leaves the changes behind: mode 13h with a pixel
// drawn, PIT channel 0 at a faster rate, an interrupt line's mask flipped, the RTC's periodic interrupt on, expanded memory
// allocated (never released) and written, a DOS block taken, then 50 ms of idling.
Observation disturbing_program(Machine& m) {
  Observation seen;
  ProgramImage image;
  image.paragraphs = 0x100;
  m.exec(image, [&](Regs& entry) {
    seen.started = m.now();
    const uint16_t environment_segment = m.read16(linear(entry.ds, 0x2C));
    seen.environment = reinterpret_cast<const char*>(m.at(environment_segment, 0));
    Regs start_mode;
    start_mode.set_ah(0x0F);
    int86(0x10, start_mode);
    seen.mode_at_start = start_mode.al();
    out8(0x70, 0x0B);
    seen.rtc_status_b_at_start = in8(0x71);
    out8(0x43, 0x00);  // latch channel 0
    const uint8_t count_low = in8(0x40);  // low byte first: read in its own statement
    seen.pit_count_at_start = static_cast<uint16_t>(count_low | in8(0x40) << 8);
    seen.pic_mask_at_start = in8(0x21);
    out8(0x21, static_cast<uint8_t>(seen.pic_mask_at_start ^ 0x80));  // line 7: nothing raises it
    Regs video;
    video.ax = 0x0013;
    int86(0x10, video);
    *mem(VGA_SEGMENT, 100) = 7;
    out8(0x43, 0x36);
    out8(0x40, 0x00);
    out8(0x40, 0x40);
    out8(0x70, 0x0B);
    out8(0x71, static_cast<uint8_t>(in8(0x71) | 0x40));
    Regs ems;
    ems.set_ah(0x43);
    ems.bx = 3;
    int86(0x67, ems);
    seen.ems_handle = ems.dx;
    ems.set_ah(0x44);
    ems.set_al(0);
    ems.bx = 1;
    int86(0x67, ems);
    std::memset(mem(EMS_FRAME_SEGMENT, 0), 0x5A, 16);
    Regs shrink;
    shrink.set_ah(0x4A);
    shrink.es = entry.ds;
    shrink.bx = 0x100;
    int86(0x21, shrink);
    Regs take;
    take.set_ah(0x48);
    take.bx = 0x40;
    int86(0x21, take);
    *mem(take.ax, 0) = 0xA5;
    while (m.now() < seen.started + 50 * PS_PER_MS) idle();
    Regs pages;
    pages.set_ah(0x42);
    int86(0x67, pages);
    seen.ems_free_pages = pages.bx;
    Regs mode;
    mode.set_ah(0x0F);
    int86(0x10, mode);
    seen.video_mode = mode.al();
    seen.timer_ticks = bios_timer_ticks(m);
    seen.ended = m.now();
  });
  seen.memory.assign(m.memory(), m.memory() + MEMORY_BYTES);
  return seen;
}

TEST(Snapshot, ARestoredMachineRunsAProgramAsANewOneDoes) {
  Machine fresh;
  const Observation expected = disturbing_program(fresh);
  ASSERT_EQ(expected.video_mode, 0x13);
  ASSERT_GT(expected.timer_ticks, 1u);  // the faster PIT rate was in force

  Machine reused;
  Snapshot snapshot(reused);
  EXPECT_EQ(disturbing_program(reused), expected);
  // The run's traces are there to be undone: without a restore the next run sees them.
  EXPECT_NE(disturbing_program(reused), expected);
  for (int run = 0; run < 3; ++run) {
    snapshot.restore();
    EXPECT_EQ(disturbing_program(reused), expected) << "run " << run;
  }
}

TEST(Snapshot, HandsTheNextProgramItsArgumentsUntilTheNextRestore) {
  MachineConfig config;
  config.environment = {"PATH=C:\\"};
  Machine m(config);
  Snapshot snapshot(m);
  snapshot.set_program_arguments({"ULTRASND=240,1,1,11,7"}, "SONG.MOD");
  std::string tail;
  const auto read_tail = [&](Regs& entry) {
    tail.assign(reinterpret_cast<const char*>(m.at(entry.ds, 0x81)), m.read8(linear(entry.ds, 0x80)));
  };
  EXPECT_EQ(disturbing_program(m).environment, "ULTRASND=240,1,1,11,7");
  m.exec(ProgramImage{}, read_tail);
  EXPECT_EQ(tail, " SONG.MOD");
  snapshot.restore();
  EXPECT_EQ(disturbing_program(m).environment, "PATH=C:\\");
  snapshot.restore();
  m.exec(ProgramImage{}, read_tail);
  EXPECT_EQ(tail, "");
}

}  // namespace
}  // namespace platform
