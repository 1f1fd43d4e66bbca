// The expanded memory manager behind int 67h: the device name where programs look for it, page
// counts, and mapping that behaves as mapping (the frame shows the mapped page, writes reach it).
#include <gtest/gtest.h>

#include "fixtures/sound_machine.h"

namespace {

using namespace sound_test;

platform::Regs ems(uint8_t function, uint16_t bx = 0, uint16_t dx = 0, uint8_t al = 0) {
  platform::Regs regs;
  regs.set_ah(function);
  regs.set_al(al);
  regs.bx = bx;
  regs.dx = dx;
  platform::int86(0x67, regs);
  return regs;
}

uint8_t& frame_byte(uint8_t physical_page, uint16_t offset = 0) {
  return *platform::mem(platform::EMS_FRAME_SEGMENT, static_cast<uint16_t>(physical_page * 0x4000 + offset));
}

TEST(ExpandedMemory, NameCountsAndAllocation) {
  SoundMachine pc;
  pc.run([&](uint16_t) {
    const platform::FarPtr vector = platform::machine().vector(0x67);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(platform::mem(vector.segment, 0x0A)), 8), "EMMXXXX0");
    EXPECT_EQ(ems(0x40).ah(), 0);
    EXPECT_EQ(ems(0x41).bx, platform::EMS_FRAME_SEGMENT);
    const platform::Regs counts = ems(0x42);
    EXPECT_EQ(counts.bx, 64);
    EXPECT_EQ(counts.dx, 64);
    const platform::Regs a = ems(0x43, 34);
    EXPECT_EQ(a.ah(), 0);
    EXPECT_EQ(ems(0x42).bx, 30);
    EXPECT_EQ(ems(0x43, 31).ah(), 0x88);  // more than are free
    EXPECT_EQ(ems(0x43, 65).ah(), 0x87);  // more than exist
    EXPECT_EQ(ems(0x44, 34, a.dx, 0).ah(), 0x8A);
    EXPECT_EQ(ems(0x44, 0, a.dx, 4).ah(), 0x8B);
    EXPECT_EQ(ems(0x45, 0, a.dx).ah(), 0);
    EXPECT_EQ(ems(0x42).bx, 64);
    EXPECT_EQ(ems(0x44, 0, a.dx, 0).ah(), 0x83);
  });
}

TEST(ExpandedMemory, TheFrameShowsTheMappedPageAndWritesReachIt) {
  SoundMachine pc;
  pc.run([&](uint16_t) {
    const uint16_t handle = ems(0x43, 4).dx;
    ems(0x44, 0, handle, 0);
    frame_byte(0, 5) = 0xA0;
    ems(0x44, 1, handle, 0);
    EXPECT_EQ(frame_byte(0, 5), 0);
    frame_byte(0, 5) = 0xA1;
    ems(0x44, 0, handle, 2);  // page 0 now in window 2
    EXPECT_EQ(frame_byte(2, 5), 0xA0);
    ems(0x44, 0, handle, 0);  // and moved to window 0: window 2 gives it up
    EXPECT_EQ(frame_byte(0, 5), 0xA0);
    frame_byte(0, 5) = 0xA2;
    // A saved map comes back with the pages' latest bytes.
    EXPECT_EQ(ems(0x47, 0, handle).ah(), 0);
    EXPECT_EQ(ems(0x47, 0, handle).ah(), 0x8D);
    ems(0x44, 1, handle, 0);
    EXPECT_EQ(frame_byte(0, 5), 0xA1);
    EXPECT_EQ(ems(0x48, 0, handle).ah(), 0);
    EXPECT_EQ(frame_byte(0, 5), 0xA2);
    EXPECT_EQ(ems(0x48, 0, handle).ah(), 0x8E);
  });
}

TEST(ExpandedMemory, NoManagerWithoutExpandedMemory) {
  SoundMachine pc({.ems = false});
  pc.run([&](uint16_t) {
    const platform::FarPtr vector = platform::machine().vector(0x67);
    EXPECT_NE(std::string(reinterpret_cast<const char*>(platform::mem(vector.segment, 0x0A)), 8), "EMMXXXX0");
  });
}

}  // namespace
