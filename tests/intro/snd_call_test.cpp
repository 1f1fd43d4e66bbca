// The intro's gateway into the sound system: which registers reach an entry, which come back.
#include <gtest/gtest.h>

#include "intro/image.h"
#include "intro/intro_main.h"
#include "intro/snd_call.h"
#include "platform/machine.h"
#include "sound/state.h"

namespace {

TEST(SndCall, PassesRegistersAndCarryAndRestoresTheCallersSegments) {
  platform::MachineConfig config;
  config.card = platform::CardKind::None;
  platform::Machine machine(config);
  platform::Regs seen, back;
  machine.exec(intro::program_image(), [&](platform::Regs&) {
    const intro::Image& image = intro::image();
    // Stand in for entry 6 to see what an entry receives.
    machine.place_routine({sound::ENTRY_TABLE_OFFSET + 4 * 6, image.sound_segment}, [&](platform::Regs& r) {
      seen = r;
      r.ax = 0x1234;
      r.bx = 0x5678;
      // Zeroed so that a missing restore shows: back.ds would read 0 instead of 1111h.
      r.ds = r.es = 0;
      r.carry = true;
    });
    platform::Regs call;
    call.ax = 1, call.bx = 2, call.cx = 3, call.dx = 4, call.si = 5, call.di = 6;
    call.ds = 0x1111;
    call.es = 0x2222;
    intro::snd_call(6, call);
    back = call;
    EXPECT_EQ(seen.ds, image.data_segment);
    EXPECT_EQ(seen.es, image.sound_segment);
  });
  EXPECT_EQ(seen.ax, 1);
  EXPECT_EQ(seen.bx, 2);
  EXPECT_EQ(seen.cx, 3);
  EXPECT_EQ(seen.dx, 4);
  EXPECT_EQ(seen.si, 5);
  EXPECT_EQ(seen.di, 6);
  EXPECT_EQ(back.ax, 0x1234);
  EXPECT_EQ(back.bx, 0x5678);
  EXPECT_TRUE(back.carry);
  EXPECT_EQ(back.ds, 0x1111);
  EXPECT_EQ(back.es, 0x2222);
}

// Asks DOS for memory twice through function 48h, which takes a size in paragraphs in bx and
// returns a segment in ax, or sets carry on failure. The first request, 4 KiB, must fail; the
// second, after the shrink, must succeed.
TEST(StartUp, ShrinksTheProgramBlockSoTheSoundSystemCanAllocate) {
  platform::MachineConfig config;
  config.card = platform::CardKind::None;
  platform::Machine machine(config);
  machine.exec(intro::program_image(), [&](platform::Regs& entry) {
    platform::Regs r;
    r.set_ah(0x48);
    r.bx = 0x100;
    platform::int86(0x21, r);
    EXPECT_TRUE(r.carry) << "a program owns all memory until it shrinks";
    intro::reset_state();
    intro::state().block_start = entry.ds;
    // Paragraphs are 16 bytes, so the program keeps 512 bytes from the start of its stack segment.
    intro::state().block_end = static_cast<uint16_t>(intro::image().stack_segment + 32);
    intro::shrink_program_memory();
    r = {};
    r.set_ah(0x48);
    r.bx = 0x1000;  // the column store's 64 KiB
    platform::int86(0x21, r);
    EXPECT_FALSE(r.carry);
    // The new block must begin at or past block_end, or it would overlap the stack.
    EXPECT_GE(r.ax, intro::image().stack_segment + 32);
  });
}

}  // namespace
