// The VGA as the effects and the intro use it: retrace edges at 70 Hz, the video BIOS calls,
// the DAC and attribute ports, and the frames the host gets.
#include <gtest/gtest.h>

#include "fixtures/recording_host.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace platform {
namespace {

// The effects library's wait: bit 3 clear, then set. Returns the port reads it took.
int wait_retrace() {
  int reads = 1;
  while (in8(0x3DA) & 0x08) ++reads;
  ++reads;
  while (!(in8(0x3DA) & 0x08)) ++reads;
  return reads;
}

struct VgaTest : ::testing::Test {
  testing::RecordingHost host;
  Machine m{MachineConfig{}, &host};
  MachineScope scope{m};

  void bios_video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0) {
    Regs regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    regs.es = es;
    int86(0x10, regs);
  }
};

TEST_F(VgaTest, WaitRetraceReturnsAtTheStartOfTheNextRetrace) {
  const int reads = wait_retrace();
  EXPECT_LE(reads, 4) << "a poll of the status port should skip to the next edge";
  EXPECT_TRUE(m.vga().in_retrace());
  EXPECT_EQ(m.frame_number(), 1u);
  EXPECT_LT(m.now() - retrace_start_time(0), 5 * PS_PER_US);

  // Called again inside that retrace: waits for its end and returns at the next start.
  wait_retrace();
  EXPECT_EQ(m.frame_number(), 2u);
  EXPECT_LT(m.now() - retrace_start_time(1), 5 * PS_PER_US);
  // The retrace lasts about 1.3 ms of the 14.27 ms frame.
  const double frame_ms = static_cast<double>(retrace_start_time(1) - retrace_start_time(0)) / PS_PER_MS;
  const double retrace_ms = static_cast<double>(retrace_end_time(0) - retrace_start_time(0)) / PS_PER_MS;
  EXPECT_NEAR(frame_ms, 14.27, 0.01);
  EXPECT_NEAR(retrace_ms, 1.30, 0.01);
}

TEST_F(VgaTest, SeventyRetracesInAMachineSecond) {
  const Time start = m.now();
  int calls = 0;
  while (m.now() < start + PS_PER_SECOND) {
    wait_retrace();
    ++calls;
  }
  EXPECT_EQ(calls, 71);  // the 71st return is the first past the second
  ASSERT_EQ(host.frames.size(), 71u);
  for (size_t i = 0; i < host.frames.size(); ++i) {
    EXPECT_EQ(host.frames[i].number, i + 1);
    EXPECT_EQ(host.frames[i].time, retrace_start_time(i));
  }
}

TEST_F(VgaTest, StatusBitsAndAttributeFlipFlop) {
  EXPECT_EQ(in8(0x3DA) & 0x09, 0x00);
  wait_retrace();
  EXPECT_EQ(in8(0x3DA) & 0x09, 0x09);  // retrace and display disabled together
  // The closing scene's border write: status read resets the flip-flop, index 31h, value.
  out8(0x3C0, 0x12);  // leave the flip-flop on "data"
  in8(0x3DA);
  out8(0x3C0, 0x31);
  out8(0x3C0, 0xAB);
  EXPECT_EQ(m.vga().border(), 0xAB);
  bios_video(0x1001, 0x0500);
  EXPECT_EQ(m.vga().border(), 0x05);
}

TEST_F(VgaTest, ModeSetsClearTheirMemoryAndLoadTheDefaults) {
  std::fill_n(m.at(VGA_SEGMENT, 0), 65536, uint8_t{0x77});
  bios_video(0x1001, 0x0900);
  bios_video(0x0013);
  EXPECT_EQ(m.vga().mode(), 0x13);
  EXPECT_EQ(*m.at(VGA_SEGMENT, 0), 0);
  EXPECT_EQ(*m.at(VGA_SEGMENT, 63999), 0);
  EXPECT_EQ(*m.at(VGA_SEGMENT, 64000), 0x77);  // beyond the picture stays
  EXPECT_EQ(m.vga().border(), 0);
  EXPECT_EQ(m.vga().dac(), default_dac());

  bios_video(0x0003);
  EXPECT_EQ(m.vga().mode(), 0x03);
  EXPECT_EQ(m.read16(linear(TEXT_SEGMENT, 0)), 0x0720);
  EXPECT_EQ(m.read16(linear(TEXT_SEGMENT, 3998)), 0x0720);
  EXPECT_TRUE(m.vga().blink_enabled());
  bios_video(0x0200, 0, 0, 0x0C05);
  EXPECT_EQ(m.vga().cursor_row(), 12);
  EXPECT_EQ(m.vga().cursor_column(), 5);
}

TEST_F(VgaTest, CursorShapeReachesTheFrameAsSetAndAModeSetRestoresIt) {
  struct Case {
    const char* name;
    uint16_t type;
    bool visible;
    int first, last;
  };
  for (const Case& c : {Case{"the default underline", 0x0607, true, 13, 14}, Case{"a block", 0x000F, true, 0, 15},
                        Case{"off bit", 0x2000, false, 0, 0}, Case{"start after end", 0x0E0D, false, 14, 13}}) {
    bios_video(0x0100, 0, c.type);
    const VideoFrame f = m.vga().frame();
    EXPECT_EQ(f.cursor_visible(), c.visible) << c.name;
    EXPECT_EQ(f.cursor_first_line(), c.first) << c.name;
    EXPECT_EQ(f.cursor_last_line(), c.last) << c.name;
    Regs regs;
    regs.set_ah(0x03);
    int86(0x10, regs);
    EXPECT_EQ(regs.cx, c.type) << c.name;
  }
  bios_video(0x0003);
  const VideoFrame f = m.vga().frame();
  EXPECT_TRUE(f.cursor_visible());
  EXPECT_EQ(f.cursor_first_line(), 13);
  EXPECT_EQ(f.cursor_last_line(), 14);
}

TEST_F(VgaTest, DefaultPaletteHasTheStandardLandmarks) {
  const auto dac = default_dac();
  struct Entry { int index; uint8_t r, g, b; };
  const Entry entries[] = {
      {0, 0, 0, 0},      {1, 0, 0, 42},    {6, 42, 21, 0},   {7, 42, 42, 42},  {8, 21, 21, 21},
      {15, 63, 63, 63},  {16, 0, 0, 0},    {31, 63, 63, 63}, {32, 0, 0, 63},   {36, 63, 0, 63},
      {40, 63, 0, 0},    {44, 63, 63, 0},  {48, 0, 63, 0},   {52, 0, 63, 63},  {56, 31, 31, 63},
      {104, 0, 0, 28},   {176, 0, 0, 16},  {248, 0, 0, 0},   {255, 0, 0, 0},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.index);
    EXPECT_EQ(dac[e.index * 3], e.r);
    EXPECT_EQ(dac[e.index * 3 + 1], e.g);
    EXPECT_EQ(dac[e.index * 3 + 2], e.b);
  }
}

TEST_F(VgaTest, ColourRegistersByBiosAndByPorts) {
  // Block load from ES:DX: BX first, CX count.
  uint8_t* table = m.at(0x5000, 0x0010);
  for (int i = 0; i < 6; ++i) table[i] = static_cast<uint8_t>(10 + i);
  bios_video(0x1012, 100, 2, 0x0010, 0x5000);
  EXPECT_EQ(m.vga().dac()[300], 10);
  EXPECT_EQ(m.vga().dac()[305], 15);
  EXPECT_EQ(m.vga().dac()[306], default_dac()[306]);  // only CX entries
  // One register: BX index, DH red, CH green, CL blue.
  bios_video(0x1010, 255, 0x2A15, 0x3F00);
  EXPECT_EQ(m.vga().dac()[765], 63);
  EXPECT_EQ(m.vga().dac()[766], 42);
  EXPECT_EQ(m.vga().dac()[767], 21);
  // Ports: write index, three components each, the index moving on by itself.
  out8(0x3C8, 254);
  for (uint8_t v : std::initializer_list<uint8_t>{1, 2, 3, 4, 5, 6}) out8(0x3C9, v);
  out8(0x3C7, 254);
  for (uint8_t v : std::initializer_list<uint8_t>{1, 2, 3, 4, 5, 6}) EXPECT_EQ(in8(0x3C9), v);
}

TEST_F(VgaTest, HostGetsTheFrameAndMayEndTheRun) {
  bios_video(0x0013);
  *m.at(VGA_SEGMENT, 0) = 42;
  bios_video(0x1001, 0x0300);
  host.stop_after_frames = 3;
  try {
    for (;;) wait_retrace();
  } catch (const ProgramExit& exit) {
    EXPECT_TRUE(exit.host_stopped);
    EXPECT_EQ(exit.code, 0);
  }
  ASSERT_EQ(host.frames.size(), 3u);
  EXPECT_EQ(host.frames[0].mode, 0x13);
  EXPECT_EQ(host.frames[0].first_pixel, 42);
  EXPECT_EQ(host.frames[0].border, 3);
}

}  // namespace
}  // namespace platform
