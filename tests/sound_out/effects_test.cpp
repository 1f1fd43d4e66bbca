// The effect store in expanded memory: lengths and places, the stored scaling, the voices that
// plays go to, and the mixer's handling of an effect that runs out.
#include <gtest/gtest.h>

#include <cstring>

#include "fixtures/sound_machine.h"
#include "sound/card_driver.h"
#include "sound/effects.h"
#include "sound/mixer.h"

namespace {

using namespace sound_test;
using sound::SoundState;

platform::Regs load(uint16_t segment, const std::string& name, uint8_t cl = 0) {
  platform::Regs regs = name_at(segment, name);
  regs.cx = cl;
  return call(sound::SND_LOAD_EFFECT, regs);
}

platform::Regs play(uint16_t id, uint16_t rate) {
  platform::Regs regs;
  regs.bx = id;
  regs.cx = rate;
  return call(sound::SND_PLAY_EFFECT, regs);
}

// The store's bytes of an effect, read through the page frame.
std::vector<uint8_t> stored(uint16_t id, uint16_t count) {
  const SoundState& s = sound::state();
  const sound::EmsWindow w = sound::ems_map_window(uint32_t{s.effect_start[id / 2]} * 16);
  const uint8_t* at = platform::mem(w.segment, w.offset);
  return {at, at + count};
}

TEST(EffectStore, LengthsAreEvenAndModulo65536AndEachEffectTakesOneParagraphMore) {
  struct Case {
    size_t file_bytes;
    uint16_t length;
  };
  const std::vector<Case> cases{{0, 0}, {1, 0}, {100, 100}, {101, 100}, {65536, 0}, {65539, 2}, {40000, 40000}};
  SoundMachine pc;
  for (size_t i = 0; i < cases.size(); ++i) pc.write_file("FX" + std::to_string(i), std::vector<uint8_t>(cases[i].file_bytes, 4));
  pc.run([&](uint16_t segment) {
    uint16_t expected_start = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
      const platform::Regs r = load(segment, "FX" + std::to_string(i));
      ASSERT_FALSE(r.carry) << i;
      EXPECT_EQ(r.ax, 2 * i);
      const SoundState& s = sound::state();
      EXPECT_EQ(s.effect_length[i], cases[i].length) << cases[i].file_bytes;
      EXPECT_EQ(s.effect_start[i], expected_start) << cases[i].file_bytes;
      expected_start = static_cast<uint16_t>(expected_start + (cases[i].length >> 4) + 1);
    }
    EXPECT_EQ(sound::state().ems_fill, expected_start);
  });
}

TEST(EffectStore, SamplesAreStoredSignedHalvedAndScaledByTheEffectGain) {
  SoundMachine pc;
  pc.write_file("SIGNED", {0x00, 0x7F, 0x80, 0xFF, 0x41, 0xC1});
  pc.run([&](uint16_t segment) {
    EXPECT_FALSE(load(segment, "SIGNED").carry);
    EXPECT_EQ(stored(0, 6), (std::vector<uint8_t>{0x00, 0x3F, 0xC0, 0xFF, 0x20, 0xE0}));
    EXPECT_FALSE(load(segment, "SIGNED", 0x80 | 0x7F).carry);  // unsigned: bit 7 flipped first
    EXPECT_EQ(stored(2, 6), (std::vector<uint8_t>{0xC0, 0xFF, 0x00, 0x3F, 0xE0, 0x20}));
    platform::Regs volume;  // master 255, effects 127: gain 127, ((s >> 1) x 128) >> 8
    volume.set_al(255);
    volume.bx = 0x7FFF;
    call(sound::SND_SET_VOLUME, volume);
    EXPECT_FALSE(load(segment, "SIGNED").carry);
    EXPECT_EQ(stored(4, 6), (std::vector<uint8_t>{0x00, 0x1F, 0xE0, 0xFF, 0x10, 0xF0}));
  });
}

TEST(EffectStore, ALongEffectCrossesTheWindowIntact) {
  SoundMachine pc;
  std::vector<uint8_t> pattern(65534);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>((i * 7) & 0x7E);  // even: halving is exact
  pc.write_file("SHORT", std::vector<uint8_t>(100, 0));
  pc.write_file("LONG", pattern);
  pc.run([&](uint16_t segment) {
    ASSERT_FALSE(load(segment, "SHORT").carry);
    ASSERT_FALSE(load(segment, "LONG").carry);  // starts 112 bytes into the store: its window wraps
    const uint32_t start = uint32_t{sound::state().effect_start[1]} * 16;
    for (const uint32_t at : {uint32_t{0}, uint32_t{65300}}) {
      const sound::EmsWindow w = sound::ems_map_window(start + at);
      const uint8_t* bytes = platform::mem(w.segment, w.offset);
      for (uint32_t i = 0; i < 200 && at + i < pattern.size(); ++i) {
        ASSERT_EQ(bytes[i], pattern[at + i] >> 1) << at + i;
      }
    }
  });
}

TEST(EffectStore, LoadsThatDoNotFitFailWithCarry) {
  SoundMachine pc;
  pc.write_file("TINY", {1, 2});
  pc.write_file("BIG", std::vector<uint8_t>(65534, 0));
  pc.run([&](uint16_t segment) {
    for (int i = 0; i < sound::EFFECT_SLOTS; ++i) ASSERT_FALSE(load(segment, "TINY").carry) << i;
    EXPECT_TRUE(load(segment, "TINY").carry);  // a 49th effect
    call(sound::SND_FREE_EFFECTS);
    for (int i = 0; i < 8; ++i) ASSERT_FALSE(load(segment, "BIG").carry) << i;  // 8 x 4096 paragraphs
    EXPECT_TRUE(load(segment, "BIG").carry);                                   // past 34 pages
    EXPECT_FALSE(load(segment, "TINY").carry);
  });
}

TEST(EffectStore, MissingFileOrManagerFailsAndLeavesNoStore) {
  struct Case {
    const char* name;
    bool ems;
    const char* file;
    uint16_t error;
  };
  for (const Case& c : {Case{"missing file", true, "NOPE", 2}, Case{"no manager", false, "FX", 0}}) {
    SoundMachine pc({.ems = c.ems});
    pc.write_file("FX", {1, 2, 3, 4});
    pc.run([&](uint16_t segment) {
      const platform::Regs r = load(segment, c.file);
      EXPECT_TRUE(r.carry) << c.name;
      if (c.error != 0) {
        EXPECT_EQ(r.ax, c.error) << c.name;
      }
      EXPECT_EQ(sound::state().ems_frame, 0) << c.name;
    });
  }
}

TEST(EffectVoices, StepVoiceChoiceAndEffectsOff) {
  SoundMachine pc;
  pc.write_file("FX", std::vector<uint8_t>(100, 10));
  pc.run([&](uint16_t segment) {
    SoundState& s = sound::state();
    ASSERT_FALSE(load(segment, "FX").carry);
    s.stereo_output = 1;
    play(0, 10222);
    EXPECT_EQ(s.voice_a.step, 117);
    EXPECT_EQ(s.voice_a.remaining, 100);
    EXPECT_NE(s.voice_a.frame, 0);
    EXPECT_EQ(s.voice_b.frame, 0);
    s.voice_a.frame = 0;
    play(0, 10222);
    EXPECT_NE(s.voice_b.frame, 0) << "the second play prefers voice b";
    s.voice_b.frame = 0;
    play(0, 10222);
    EXPECT_NE(s.voice_a.frame, 0) << "the third voice a again";
    // Both busy: the preferred voice (b, then a) is replaced.
    play(0, 10222);
    s.voice_b.remaining = 7;
    play(0, 20000);
    EXPECT_EQ(s.voice_a.step, 230);
    EXPECT_EQ(s.voice_b.remaining, 7);
    // Effects off: nothing changes, not even the alternation.
    const uint8_t flags = s.effect_flags;
    platform::Regs mode;
    mode.set_al(sound::MODE_EFFECTS_OFF);
    call(sound::SND_SET_MODE, mode);
    s.voice_a.frame = s.voice_b.frame = 0;
    play(0, 10222);
    EXPECT_EQ(s.voice_a.frame, 0);
    EXPECT_EQ(s.voice_b.frame, 0);
    EXPECT_EQ(s.effect_flags, flags);
    // A load resets the alternation: the next play prefers voice a.
    mode.set_al(0);
    call(sound::SND_SET_MODE, mode);
    play(0, 10222);
    EXPECT_NE(s.voice_b.frame, 0);
    s.voice_a.frame = s.voice_b.frame = 0;
    ASSERT_FALSE(load(segment, "FX").carry);
    play(0, 10222);
    EXPECT_NE(s.voice_a.frame, 0);
    // A rate below mix_rate / 256 gives step 0: dropped.
    s.voice_a.frame = s.voice_b.frame = 0;
    play(0, 80);
    EXPECT_EQ(s.voice_a.frame | s.voice_b.frame, 0);
  });
}

TEST(EffectVoices, AnEffectRunningOutAfterThePairsFirstByteLeavesThatPairAtFullLevel) {
  SoundMachine pc;
  pc.write_file("FX", std::vector<uint8_t>(4, 0x40));  // stored as 20h
  pc.run([&](uint16_t segment) {
    SoundState& s = sound::state();
    ASSERT_FALSE(load(segment, "FX").carry);
    ASSERT_FALSE(sound::alloc_dma_buffer());
    s.channel_count = 4;
    sound::compute_output_geometry();
    sound::build_volume_table();
    s.write_pos = s.mix_end = s.ring_offset;
    // Channel 0 holds 40h (table value 10h) for the whole pass.
    std::memset(platform::mem(segment, 0x3000), 0x40, 64);
    sound::ChannelState& ch = s.channels[0];
    ch = {};
    ch.voice_data = platform::linear(segment, 0x3000);
    ch.step = 0x100;
    ch.end = 64;
    ch.loop_start = 0;
    ch.loop_end = 64;
    ch.output_volume = 64;
    play(0, 22222);  // step 256: one stored byte per output sample
    s.voice_a.remaining = 3;  // two pairs' first bytes: out after the first byte of pair 2
    sound::mix_tick();
    const uint8_t* ring = platform::mem(s.dma_segment, s.ring_offset);
    EXPECT_EQ(ring[0], 0x08 + 0x20 + 0x80);  // halved music plus the effect
    EXPECT_EQ(ring[1], 0x08 + 0x20 + 0x80);
    EXPECT_EQ(ring[2], 0x10 + 0x80);  // the effect ended here: the music as it was
    EXPECT_EQ(ring[3], 0x10 + 0x80);
    EXPECT_EQ(ring[100], 0x10 + 0x80);
    EXPECT_EQ(s.voice_a.frame, 0);
  });
}

}  // namespace
