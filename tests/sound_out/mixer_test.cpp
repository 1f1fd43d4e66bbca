// The mixer: output geometry, the VolumeTable, the pair loop at a voice's end, the stereo
// layout, the count from the DMA position with the cut and the ring wrap, and the silent states.
#include <gtest/gtest.h>

#include <cstring>

#include "fixtures/sound_machine.h"
#include "sound/card_driver.h"
#include "sound/mixer.h"

namespace {

using namespace sound_test;
using sound::SoundState;

constexpr uint16_t SAMPLE_OFFSET = 0x3000;  // sample bytes in the program's segment

struct Geometry {
  uint16_t rate;
  uint8_t stereo;
  uint32_t step_dividend;
  uint16_t tick, lead, ring;
};

TEST(MixerGeometry, FollowsRateAndOutput) {
  for (const Geometry& g : {Geometry{22222, 0, 41236, 434, 1736, 6944}, Geometry{22222, 1, 41236, 868, 3472, 6432},
                            Geometry{10000, 0, 91636, 195, 780, 3120}, Geometry{10000, 1, 91636, 390, 1560, 2608}}) {
    sound::reset_state();
    SoundState& s = sound::state();
    s.mix_rate = g.rate;
    s.stereo_output = g.stereo;
    sound::compute_output_geometry();
    EXPECT_EQ(s.step_dividend, g.step_dividend) << g.rate << " " << int{g.stereo};
    EXPECT_EQ(s.tick_bytes, g.tick) << g.rate << " " << int{g.stereo};
    EXPECT_EQ(s.lead_bytes, g.lead) << g.rate << " " << int{g.stereo};
    EXPECT_EQ(s.ring_bytes, g.ring) << g.rate << " " << int{g.stereo};
  }
}

TEST(VolumeTable, EntriesTruncateTowardsZeroAndScaleWithOutputAndChannels) {
  struct Case {
    int row;
    int8_t sample;
    uint8_t stereo;
    uint16_t channels;
    int8_t expected;
  };
  for (const Case& c : {Case{63, 127, 0, 4, 31}, Case{63, -128, 0, 4, -32}, Case{63, -1, 0, 4, 0},
                        Case{20, -100, 0, 4, -8}, Case{63, 127, 1, 4, 63}, Case{63, -128, 1, 4, -64},
                        Case{0, -1, 1, 4, 1}, Case{0, -128, 1, 4, 1}, Case{0, 127, 1, 4, 0},
                        Case{0, -128, 0, 4, 0}, Case{63, 127, 0, 8, 15}, Case{63, -128, 0, 8, -16}}) {
    EXPECT_EQ(sound::volume_entry(c.row, static_cast<uint8_t>(c.sample), c.stereo, c.channels), c.expected)
        << "row " << c.row << " sample " << int{c.sample} << " stereo " << int{c.stereo} << " channels " << c.channels;
  }
}

// A mono or stereo mixer over a fresh OutputBuffer, everything silent, state IDLE.
void prepare(uint16_t segment, uint8_t stereo, uint16_t channels = 4) {
  SoundState& s = sound::state();
  ASSERT_FALSE(sound::alloc_dma_buffer());
  s.stereo_output = stereo;
  s.channel_count = channels;
  sound::compute_output_geometry();
  sound::build_volume_table();
  s.write_pos = s.mix_end = s.ring_offset;
  s.play_state = sound::IDLE;
  (void)segment;
}

// Channel c plays `bytes` (stored at SAMPLE_OFFSET + 0x100 c) one byte per output sample.
void play(int c, uint16_t segment, const std::vector<int8_t>& bytes, uint16_t loop_start = 0, uint16_t loop_end = 0,
          uint8_t volume = 64) {
  const auto offset = static_cast<uint16_t>(SAMPLE_OFFSET + 0x100 * c);
  std::memcpy(platform::mem(segment, offset), bytes.data(), bytes.size());
  sound::ChannelState& ch = sound::state().channels[c];
  ch.voice_data = platform::linear(segment, offset);
  ch.position = 0;
  ch.fraction = 0;
  ch.step = 0x100;
  ch.end = static_cast<uint16_t>(bytes.size());
  ch.loop_start = loop_start;
  ch.loop_end = loop_end;
  ch.output_volume = volume;
}

uint8_t ring_byte(uint16_t offset) {
  const SoundState& s = sound::state();
  return *platform::mem(s.dma_segment, static_cast<uint16_t>(s.ring_offset + offset));
}

TEST(Mixer, ANonLoopedSampleEndingMidPassLeavesSilence) {
  SoundMachine pc;
  pc.run([&](uint16_t segment) {
    prepare(segment, 0);
    play(0, segment, std::vector<int8_t>(100, 64));  // row 63: 64 x 64 / 256 = 16
    sound::mix_tick();
    EXPECT_EQ(sound::state().write_pos - sound::state().ring_offset, 434);
    for (uint16_t i = 0; i < 434; ++i) ASSERT_EQ(ring_byte(i), i < 100 ? 0x90 : 0x80) << i;
    EXPECT_EQ(sound::state().channels[0].voice_data, 0u);
  });
}

TEST(Mixer, ALoopReachedAtASecondSampleRestartsThePairWithoutTheByteBeforeTheEnd) {
  SoundMachine pc;
  pc.run([&](uint16_t segment) {
    prepare(segment, 0);
    play(0, segment, {40, 80, 120}, 0, 3);  // table values 10, 20, 30
    sound::mix_tick();
    for (uint16_t i = 0; i < 20; ++i) ASSERT_EQ(ring_byte(i), (i % 2 == 0 ? 10 : 20) ^ 0x80) << i;
    EXPECT_EQ(sound::state().channels[0].end, 3);
  });
}

TEST(Mixer, ALoopThatEndsAtItsStartPlaysAsNotLooped) {
  SoundMachine pc;
  pc.run([&](uint16_t segment) {
    prepare(segment, 0);
    play(0, segment, std::vector<int8_t>(10, 64), 8, 8);
    sound::mix_tick();
    EXPECT_EQ(ring_byte(9), 0x90);
    EXPECT_EQ(ring_byte(10), 0x80);
    EXPECT_EQ(sound::state().channels[0].voice_data, 0u);
  });
}

// A mono pass of four voices at their own pitches, one ending and two looping inside it: each
// pair is the 16-bit sum of what each voice alone puts there (alone, the last channel's flip
// is the only other change), however the pass is walked.
TEST(Mixer, AMonoPassIsTheSumOfItsVoicesAlone) {
  struct Voice {
    uint16_t length, step, loop_start, loop_end;
  };
  const Voice voices[] = {{250, 0x100, 0, 0}, {200, 0x180, 0, 200}, {200, 0xC0, 50, 200}, {256, 0x100, 0, 0}};
  auto pass = [&](int only) {  // -1: every voice
    std::vector<uint16_t> words;
    SoundMachine pc;
    pc.run([&](uint16_t segment) {
      prepare(segment, 0);
      for (int c = 0; c < 4; ++c) {
        if (only >= 0 && c != only) continue;
        std::vector<int8_t> bytes(voices[c].length);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<int8_t>((i * (31 + 7 * c)) ^ (c << 5));
        play(c, segment, bytes, voices[c].loop_start, voices[c].loop_end, static_cast<uint8_t>(40 + 8 * c));
        sound::state().channels[c].step = voices[c].step;
      }
      sound::mix_tick();
      for (uint16_t i = 0; i < 434; i += 2) words.push_back(static_cast<uint16_t>(ring_byte(i) | (ring_byte(i + 1) << 8)));
    });
    return words;
  };
  const std::vector<uint16_t> together = pass(-1);
  std::vector<uint32_t> sums(together.size(), 0);
  for (int c = 0; c < 4; ++c) {
    const std::vector<uint16_t> alone = pass(c);
    for (size_t i = 0; i < sums.size(); ++i) sums[i] += alone[i] ^ 0x8080u;
  }
  for (size_t i = 0; i < sums.size(); ++i) ASSERT_EQ(together[i], static_cast<uint16_t>(sums[i] ^ 0x8080u)) << "pair " << i;
}

TEST(Mixer, VolumeRowFromOutputVolumeAndMusicGain) {
  struct Case {
    uint8_t volume, gain, expected;
  };
  for (const Case& c : {Case{64, 255, 31}, Case{64, 128, 16}, Case{0, 255, 0}, Case{32, 255, 15}}) {
    SoundMachine pc;
    pc.run([&](uint16_t segment) {
      prepare(segment, 0);
      sound::state().music_gain = c.gain;
      play(0, segment, std::vector<int8_t>(8, 127), 0, 8, c.volume);
      sound::mix_tick();
      EXPECT_EQ(ring_byte(0), c.expected ^ 0x80) << int{c.volume} << " " << int{c.gain};
    });
  }
}

TEST(Mixer, StereoFramesCarryChannelsOneAndTwoFirstAndZeroAndThreeSecond) {
  SoundMachine pc;
  pc.run([&](uint16_t segment) {
    prepare(segment, 1);
    play(0, segment, std::vector<int8_t>(16, 32), 0, 16);  // stereo row 63: 16
    play(1, segment, std::vector<int8_t>(16, -32), 0, 16);  // -16
    play(2, segment, std::vector<int8_t>(16, 8), 0, 16);    // 4
    play(3, segment, std::vector<int8_t>(16, 4), 0, 16);    // 2
    sound::mix_tick();
    const SoundState& s = sound::state();
    EXPECT_EQ(s.write_pos - s.ring_offset, 868);
    for (uint16_t frame = 0; frame < 8; ++frame) {
      EXPECT_EQ(ring_byte(static_cast<uint16_t>(2 * frame)), static_cast<uint8_t>((-16 + 4) ^ 0x80)) << frame;
      EXPECT_EQ(ring_byte(static_cast<uint16_t>(2 * frame + 1)), (16 + 2) ^ 0x80) << frame;
    }
  });
}

TEST(Mixer, SongEndedSilencesTheChannelsAndFillsWith80h) {
  SoundMachine pc;
  pc.run([&](uint16_t segment) {
    prepare(segment, 0);
    SoundState& s = sound::state();
    play(0, segment, std::vector<int8_t>(16, 100), 0, 16);
    sound::program_dma(s.dma_segment, s.ring_offset, s.ring_bytes);
    s.play_state = sound::SONG_ENDED;
    sound::mix_tick();
    EXPECT_EQ(s.channels[0].voice_data, 0u);
    EXPECT_EQ(s.write_pos - s.ring_offset, s.lead_bytes);
    for (uint16_t i = 0; i < s.lead_bytes; ++i) ASSERT_EQ(ring_byte(i), 0x80) << i;
  });
}

// The count from the card's position (at the ring's start here): up to the lead, wrapped,
// cut at the ring region's end; and what the ring wrap copies back.
TEST(Mixer, CountFromTheCardPositionIsCutAtTheRegionAndWrapped) {
  struct Case {
    uint16_t write_offset;
    uint8_t state;
    uint16_t expected_write_pos;  // after the pass, from ring_offset
  };
  // Mono 22222 Hz: ring 6944, lead 1736. From 6800 in IDLE: 434 bytes to 7234, 290 wrapped.
  // From 2000 while playing: 1736 - 2000 + 6944 = 6680 bytes, cut to 6192 (to 8192), 1248 wrapped.
  // At the lead already: nothing to do, the position stays.
  for (const Case& c : {Case{6800, sound::IDLE, 290}, Case{2000, sound::PLAYING, 1248}, Case{1736, sound::PLAYING, 1736}}) {
    SoundMachine pc;
    pc.run([&](uint16_t segment) {
      prepare(segment, 0);
      SoundState& s = sound::state();
      play(0, segment, std::vector<int8_t>(256, 64), 0, 256);
      sound::program_dma(s.dma_segment, s.ring_offset, s.ring_bytes);
      s.play_state = c.state;
      s.write_pos = s.mix_end = static_cast<uint16_t>(s.ring_offset + c.write_offset);
      const std::vector<uint8_t> table_before(platform::mem(s.dma_segment, s.volume_table_offset),
                                              platform::mem(s.dma_segment, s.volume_table_offset) + 256);
      sound::mix_tick();
      EXPECT_EQ(s.write_pos - s.ring_offset, c.expected_write_pos) << c.write_offset;
      if (c.expected_write_pos != c.write_offset) {
        EXPECT_EQ(ring_byte(0), 0x90);
        EXPECT_EQ(ring_byte(static_cast<uint16_t>(c.expected_write_pos - 1)), 0x90);
      }
      EXPECT_TRUE(std::equal(table_before.begin(), table_before.end(),
                             platform::mem(s.dma_segment, s.volume_table_offset)))
          << "the pass wrote past the ring region";
    });
  }
}

TEST(Mixer, APassOfLessThanOnePairWritesNothing) {
  for (const uint8_t stereo : {uint8_t{0}, uint8_t{1}}) {
    SoundMachine pc;
    pc.run([&](uint16_t segment) {
      prepare(segment, stereo);
      SoundState& s = sound::state();
      s.tick_bytes = stereo ? 3 : 1;
      play(0, segment, std::vector<int8_t>(16, 64), 0, 16);
      sound::mix_tick();
      EXPECT_EQ(s.write_pos, s.ring_offset);
      EXPECT_EQ(s.channels[0].position, 0);
    });
  }
}

}  // namespace
