// Start, play and stop on the virtual PC: the position's first moves, the priming, the card's
// output, and what start failures and the stop leave behind.
#include <gtest/gtest.h>

#include "fixtures/sound_machine.h"
#include "platform/sound_card.h"
#include "sound/sequencer.h"

namespace {

using namespace sound_test;

// The machine state that a stop or a failed start must leave as it was: three interrupt vectors
// and the mask registers of both interrupt controllers. The defaulted comparison covers every
// field, so one changed mask bit makes two snapshots differ.
struct Snapshot {
  platform::FarPtr rtc_vector, pit_vector, card_vector;
  uint8_t mask1, mask2;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot() {
  platform::Machine& m = platform::machine();
  return {m.vector(0x70), m.vector(0x08), m.vector(0x0D), platform::in8(0x21), platform::in8(0xA1)};
}

// Returns void because the ASSERT macros need it. A failed load ends only this helper; the calling
// test goes on.
void load_and_init(SoundMachine& pc, uint16_t segment) {
  pc.write_file("SONG.MOD", modfile::write(square_module()));
  call(sound::SND_INIT);
  ASSERT_FALSE(call(sound::SND_LOAD_MODULE, name_at(segment, "SONG.MOD")).carry);
}

TEST(Playback, PositionMovesAtTheSixthTickAndPrimingFillsThreeTicks) {
  for (const bool stereo : {false, true}) {
    SoundMachine pc;
    if (stereo) pc.write_text("SS.CFG", "DEFAULT MUSIC SYSTEM = 1\n");
    pc.run([&](uint16_t segment) {
      load_and_init(pc, segment);
      int ticks = 0;
      // Set before START, which runs the first ticks itself. The lambda refers to the local
      // counter, so the observer is cleared before that counter goes out of scope.
      sound::set_tick_observer([&] { ++ticks; });
      ASSERT_FALSE(call(sound::SND_START).carry);
      const sound::SoundState& s = sound::state();
      EXPECT_EQ(ticks, 3);
      EXPECT_EQ(s.play_state, sound::PRIMED);
      // Three primed ticks of 434 bytes put the write position 1302 bytes into the ring in mono,
      // and 2604 in stereo, where a tick takes twice the bytes.
      EXPECT_EQ(s.write_pos - s.ring_offset, 3 * s.tick_bytes);
      EXPECT_EQ(s.tick_bytes, stereo ? 868 : 434);
      EXPECT_FALSE(pc.machine().card()->outputting());
      // Ticks 1 to 3 ran inside START, so the first one waited for is the fourth, which finds the
      // card sounding. BX stays 0 through tick 5 and becomes 1 at tick 6.
      for (int tick = 4; tick <= 6; ++tick) {
        while (ticks < tick) platform::idle();
        const platform::Regs position = call(sound::SND_GET_POSITION);
        EXPECT_EQ(position.al(), 0);
        EXPECT_EQ(position.bx, tick == 6 ? 1 : 0) << "after tick " << tick;
        if (tick == 4) {
          EXPECT_EQ(s.play_state, sound::PLAYING);
          EXPECT_TRUE(pc.machine().card()->outputting());
          EXPECT_EQ(s.write_pos - s.ring_offset, s.lead_bytes);
        }
      }
      sound::set_tick_observer({});
      call(sound::SND_STOP);
      call(sound::SND_RELEASE);
    });
  }
}

TEST(Playback, TheCardPlaysTheMixAtItsRate) {
  SoundMachine pc;
  pc.run([&](uint16_t segment) {
    load_and_init(pc, segment);
    call(sound::SND_START);
    run_until(pc.machine().now() + platform::PS_PER_SECOND);
    call(sound::SND_STOP);
  });
  EXPECT_EQ(pc.host.byte_rate, 22222u);
  EXPECT_FALSE(pc.host.stereo);
  // One second at 22222 bytes a second; the margin of 300 bytes is less than one 434-byte tick.
  EXPECT_NEAR(static_cast<double>(pc.host.played.size()), 22222.0, 300.0);
  const auto loud = std::count_if(pc.host.played.begin(), pc.host.played.end(), [](uint8_t b) { return b != 0x80; });
  EXPECT_GT(loud, 10000);
}

TEST(Playback, FailedStartsInstallNothing) {
  struct Case {
    const char* name;
    platform::CardKind card;
    bool load;
  };
  for (const Case& c : {Case{"no card", platform::CardKind::None, true},
                        Case{"no module", platform::CardKind::Stereo, false}}) {
    SoundMachine pc({.card = c.card});
    pc.run([&](uint16_t segment) {
      call(sound::SND_INIT);
      if (c.load) {
        pc.write_file("SONG.MOD", modfile::write(square_module()));
        call(sound::SND_LOAD_MODULE, name_at(segment, "SONG.MOD"));
      }
      // Taken after INIT and the load, so only what START changes can make a difference.
      const Snapshot before = snapshot();
      EXPECT_TRUE(call(sound::SND_START).carry) << c.name;
      EXPECT_EQ(sound::state().play_state, sound::IDLE) << c.name;
      EXPECT_TRUE(snapshot() == before) << c.name;
    });
  }
}

TEST(Playback, StopRestoresTheMachineAndReleaseReturnsTheMemory) {
  for (const uint8_t compatibility : {uint8_t{0}, uint8_t{1}}) {
    SoundMachine pc;
    if (compatibility) pc.write_text("SS.CFG", "SYSTEM COMPATIBILITY = 1\n");
    pc.run([&](uint16_t segment) {
      platform::Regs largest;
      largest.set_ah(0x48);
      // DOS function 48h cannot grant FFFFh paragraphs: it fails and reports the largest free
      // block in BX, which measures memory without taking any.
      largest.bx = 0xFFFF;
      platform::int86(0x21, largest);
      const uint16_t free_before = largest.bx;
      const Snapshot before = snapshot();
      load_and_init(pc, segment);
      call(sound::SND_START);
      run_until(pc.machine().now() + 100 * platform::PS_PER_MS);
      call(sound::SND_STOP);
      // Taken before RELEASE, because the stop alone must put vectors and masks back; memory is
      // measured only after the release.
      Snapshot after = snapshot();
      EXPECT_TRUE(after == before) << "compatibility " << int{compatibility};
      EXPECT_EQ(sound::state().play_state, sound::IDLE);
      call(sound::SND_RELEASE);
      platform::Regs again;
      again.set_ah(0x48);
      again.bx = 0xFFFF;
      platform::int86(0x21, again);
      EXPECT_EQ(again.bx, free_before);
    });
  }
}

}  // namespace
