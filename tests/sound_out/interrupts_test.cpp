// The interrupt handlers on the virtual PC: idle while nothing plays, pause and resume at tick
// ends, the PIT source's chain to the previous timer handler, and removal putting back the
// timer hardware.
#include <gtest/gtest.h>

#include "fixtures/sound_machine.h"
#include "platform/pit.h"
#include "sound/interrupts.h"
#include "sound/sequencer.h"

namespace {

using namespace sound_test;

// Selects a register of the real-time clock through port 0x70, then reads it through 0x71. The
// index stays selected afterwards, so a write to 0x71 right after this call lands in the same
// register.
uint8_t cmos(uint8_t index) {
  platform::out8(0x70, index);
  return platform::in8(0x71);
}

// The file has to exist before SND_LOAD_MODULE looks for it. A failing ASSERT returns from this
// helper alone; the calling test goes on.
void start_square(SoundMachine& pc, uint16_t segment) {
  pc.write_file("SONG.MOD", modfile::write(square_module()));
  call(sound::SND_INIT);
  ASSERT_FALSE(call(sound::SND_LOAD_MODULE, name_at(segment, "SONG.MOD")).carry);
  ASSERT_FALSE(call(sound::SND_START).carry);
}

// Counts interrupts with a wrapper around the installed handler while no module is started. At
// 1024 interrupts a second, 100 ms hold 102.4 of them, hence 102 within 2.
TEST(Interrupts, InstalledHandlersIdleWhileNothingPlays) {
  SoundMachine pc;
  pc.run([&](uint16_t) {
    call(sound::SND_INIT);
    int ticks = 0;
    sound::set_tick_observer([&] { ++ticks; });
    sound::swap_interrupts();
    platform::Machine& m = platform::machine();
    const platform::FarPtr handler = m.vector(0x70);
    int interrupts = 0;
    m.set_vector(0x70, platform::register_routine([&](platform::Regs& regs) {
      ++interrupts;
      platform::call_far(handler, regs);
    }));
    const uint8_t countdown = sound::state().tick_countdown;
    run_until(m.now() + 100 * platform::PS_PER_MS);
    EXPECT_NEAR(interrupts, 102, 2);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(sound::state().tick_countdown, countdown);
    EXPECT_EQ(call(sound::SND_GET_POSITION).bx, 0);
    // The vector gets the handler back before the second swap, so that the swap meets what the
    // first one installed and not the counting wrapper.
    m.set_vector(0x70, handler);
    sound::swap_interrupts();
    sound::set_tick_observer({});
  });
}

TEST(Interrupts, MusicOffPausesAtTheNextTickEndAndResumesWhereItStood) {
  SoundMachine pc;
  pc.run([&](uint16_t segment) {
    start_square(pc, segment);
    int ticks = 0;
    sound::set_tick_observer([&] { ++ticks; });
    // Waits for n more tick ends. The observer has to be called in the PAUSED state too, or the
    // wait of 30 ticks below would never end.
    auto wait_ticks = [&](int n) {
      const int target = ticks + n;
      while (ticks < target) platform::idle();
    };
    wait_ticks(20);
    ASSERT_EQ(sound::state().play_state, sound::PLAYING);
    platform::Regs mode;
    mode.set_al(sound::MODE_MUSIC_OFF);
    call(sound::SND_SET_MODE, mode);
    wait_ticks(1);
    EXPECT_EQ(sound::state().play_state, sound::PAUSED);
    const platform::Regs held = call(sound::SND_GET_POSITION);
    wait_ticks(30);
    const platform::Regs still = call(sound::SND_GET_POSITION);
    EXPECT_EQ(still.al(), held.al());
    EXPECT_EQ(still.bx, held.bx);
    EXPECT_EQ(sound::state().channels[0].voice_data, 0u);
    mode.set_al(0);
    call(sound::SND_SET_MODE, mode);
    wait_ticks(1);
    EXPECT_EQ(sound::state().play_state, sound::PLAYING);
    // An ended song pauses and comes back the same way.
    sound::state().play_state = sound::SONG_ENDED;
    mode.set_al(sound::MODE_MUSIC_OFF);
    call(sound::SND_SET_MODE, mode);
    wait_ticks(1);
    EXPECT_EQ(sound::state().play_state, sound::PAUSED);
    mode.set_al(0);
    call(sound::SND_SET_MODE, mode);
    wait_ticks(1);
    EXPECT_EQ(sound::state().play_state, sound::PLAYING);
    sound::set_tick_observer({});
    call(sound::SND_STOP);
  });
}

TEST(Interrupts, PitSourceChainsToThePreviousHandlerEvery56thInterrupt) {
  SoundMachine pc;
  pc.write_text("SS.CFG", "SYSTEM COMPATIBILITY = 1\n");
  pc.run([&](uint16_t segment) {
    platform::Machine& m = platform::machine();
    int previous_calls = 0, interrupts = 0;
    const platform::FarPtr bios_timer = m.vector(0x08);
    // Set before start_square so that the sound system finds it as the previous handler. It
    // acknowledges the interrupt controller itself, since an unacknowledged IRQ 0 holds back the
    // next ones.
    m.set_vector(0x08, platform::register_routine([&](platform::Regs&) {
      ++previous_calls;
      platform::out8(0x20, 0x20);
    }));
    start_square(pc, segment);
    // 1193182 Hz / 1165 is about 1024 Hz. One in 56 of those is about 18.3 Hz, close to the 18.2
    // Hz of the divisor 65536 that SND_STOP puts back.
    EXPECT_EQ(m.pit().divisor(), 1165u);
    const platform::FarPtr handler = m.vector(0x08);
    m.set_vector(0x08, platform::register_routine([&](platform::Regs& regs) {
      ++interrupts;
      platform::call_far(handler, regs);
    }));
    // Count from a fresh chain period on.
    previous_calls = 0;
    // The countdown and both counters start together, so the 56th interrupt is the first to chain.
    // In 300 ms about 307 interrupts arrive, and 307 / 56 gives 5 calls.
    sound::state().chain_countdown = sound::CHAIN_PERIOD;
    run_until(m.now() + 300 * platform::PS_PER_MS);
    EXPECT_GT(interrupts, 3 * 56);
    EXPECT_EQ(previous_calls, interrupts / 56);
    m.set_vector(0x08, handler);
    call(sound::SND_STOP);
    EXPECT_EQ(m.pit().divisor(), 65536u);
    m.set_vector(0x08, bios_timer);
  });
}

TEST(Interrupts, RemovalLeavesTheRtcQuietAtRateSixAndIrq8Masked) {
  SoundMachine pc;
  pc.run([&](uint16_t segment) {
    // Alarm and update-ended interrupts on, IRQ 8 unmasked, another rate: all undone at removal.
    platform::out8(0x70, 0x0B);
    platform::out8(0x71, static_cast<uint8_t>(cmos(0x0B) | 0x30));
    platform::out8(0x70, 0x0A);
    platform::out8(0x71, static_cast<uint8_t>((cmos(0x0A) & 0xF0) | 0x03));
    platform::out8(0xA1, static_cast<uint8_t>(platform::in8(0xA1) & 0xFE));
    start_square(pc, segment);
    EXPECT_EQ(cmos(0x0A) & 0x0F, 6);
    // The mask covers the periodic (0x40), alarm (0x20) and update-ended (0x10) enables; while
    // playing, the periodic one alone is left.
    EXPECT_EQ(cmos(0x0B) & 0x70, 0x40);
    EXPECT_EQ(platform::in8(0xA1) & 1, 0);
    // Bit 5 is the mask of IRQ 5: clear while playing, set again after SND_STOP.
    EXPECT_EQ(platform::in8(0x21) & (1 << 5), 0);
    call(sound::SND_STOP);
    EXPECT_EQ(cmos(0x0A) & 0x0F, 6);
    EXPECT_EQ(cmos(0x0B) & 0x70, 0);
    EXPECT_EQ(platform::in8(0xA1) & 1, 1);
    EXPECT_EQ(platform::in8(0x21) & (1 << 5), 1 << 5);
  });
}

}  // namespace
