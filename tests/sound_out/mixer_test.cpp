// The mixer: output geometry, the VolumeTable, the pair loop at a voice's end, the stereo
// layout, the count from the DMA position with the cut and the ring wrap, and the silent states.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>
#include <vector>

#include "fixtures/sound_machine.h"
#include "sound/card_driver.h"
#include "sound/mixer.h"

namespace {

using namespace sound_test;
using sound::SoundState;

constexpr uint16_t SAMPLE_OFFSET = 0x3000;  // sample bytes in the program's segment

// One line of the table below: rate and stereo are the input, the rest is what
// compute_output_geometry must leave in the state.
struct Geometry {
  uint16_t rate;
  uint8_t stereo;
  uint32_t step_dividend;
  uint16_t tick, lead, ring;
};

TEST(MixerGeometry, FollowsRateAndOutput) {
  // At 22222 Hz a mono tick is 434 bytes and a stereo tick twice that; the lead is four ticks in
  // both (4 x 434 = 1736). The mono ring holds 16 ticks, 6944 bytes, and the stereo ring is 512
  // bytes shorter than the mono one at the same rate.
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
  // In mono with 4 channels an entry is sample x (row + 1) / 256, so -100 x 21 / 256 = -8.2 gives
  // -8. Stereo doubles it, and 8 channels halve it. Row 0 in stereo departs from this: the
  // negative samples tried there give 1, not 0 or -1.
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
  // Set before the two calls below, because the tick and ring sizes depend on the output and the
  // table's entries on both the output and the channel count.
  s.stereo_output = stereo;
  s.channel_count = channels;
  sound::compute_output_geometry();
  sound::build_volume_table();
  s.write_pos = s.mix_end = s.ring_offset;
  // In IDLE a pass is one tick long (tick_bytes), whether or not the DMA has been programmed; the
  // tests that expect 434 or 868 bytes count on it.
  s.play_state = sound::IDLE;
  (void)segment;
}

// Channel c plays `bytes` (stored at SAMPLE_OFFSET + 0x100 c) one byte per output sample.
void play(int c, uint16_t segment, const std::vector<int8_t>& bytes, uint16_t loop_start = 0, uint16_t loop_end = 0,
          uint8_t volume = 64) {
  // The channels' samples lie 256 bytes apart, so a longer one would run into the next channel's.
  // Tests that need more place their samples themselves.
  const auto offset = static_cast<uint16_t>(SAMPLE_OFFSET + 0x100 * c);
  std::memcpy(platform::mem(segment, offset), bytes.data(), bytes.size());
  sound::ChannelState& ch = sound::state().channels[c];
  ch.voice_data = platform::linear(segment, offset);
  ch.position = 0;
  ch.fraction = 0;
  ch.step = 0x100;
  // The first run goes to the end of the bytes given. When a loop is taken, end becomes loop_end;
  // a loop_end of 0 means not looped.
  ch.end = static_cast<uint16_t>(bytes.size());
  ch.loop_start = loop_start;
  ch.loop_end = loop_end;
  ch.output_volume = volume;
}

// The offset counts from the ring's start and isn't wrapped: one at or past ring_bytes reads what
// lies behind the ring.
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
    // Volume 64 at gain 255 selects row 64 x 255 >> 8 = 63. The value 16 with its top bit flipped
    // is 0x90, and silence is 0x80. The 100 bytes fill 50 pairs; the 51st finds the position at
    // the end and clears voice_data.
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
    // The first pair takes 40 and 80. The next fetches 120, finds the end before its second sample
    // and starts over at the loop's start with 40 and 80, so 120 is never heard and the output
    // alternates between 10 and 20.
    for (uint16_t i = 0; i < 20; ++i) ASSERT_EQ(ring_byte(i), (i % 2 == 0 ? 10 : 20) ^ 0x80) << i;
    EXPECT_EQ(sound::state().channels[0].end, 3);
  });
}

TEST(Mixer, ALoopThatEndsAtItsStartPlaysAsNotLooped) {
  SoundMachine pc;
  pc.run([&](uint16_t segment) {
    prepare(segment, 0);
    // Both loop points are 8, so the loop has no length. All 10 bytes play, including the two past
    // the loop point, and then the voice is cleared instead of jumping back to 8.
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
  // In 434 output bytes voice 0 ends at byte 250 and voice 3 at 256. Voice 1 needs 434 x 1.5 = 651
  // source bytes and voice 2 needs 434 x 0.75 = 325, both more than their 200, so these two loop.
  const Voice voices[] = {{250, 0x100, 0, 0}, {200, 0x180, 0, 200}, {200, 0xC0, 50, 200}, {256, 0x100, 0, 0}};
  // Each call mixes one pass on a machine of its own, so that positions and ring contents of one
  // run can't reach the next.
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
        // Comes after play, which sets the step to 0x100.
        sound::state().channels[c].step = voices[c].step;
      }
      sound::mix_tick();
      // Pairs are read as little-endian words because the voices are added as words: a carry out
      // of the first sample goes into the second, which a comparison byte by byte would not model.
      for (uint16_t i = 0; i < 434; i += 2) words.push_back(static_cast<uint16_t>(ring_byte(i) | (ring_byte(i + 1) << 8)));
    });
    return words;
  };
  const std::vector<uint16_t> together = pass(-1);
  std::vector<uint32_t> sums(together.size(), 0);
  for (int c = 0; c < 4; ++c) {
    const std::vector<uint16_t> alone = pass(c);
    // Takes the flip off each lone pass before adding, as it would otherwise be counted four
    // times. The sum is flipped once below and cut to 16 bits, which drops the carry out of the
    // second sample as the mixer does.
    for (size_t i = 0; i < sums.size(); ++i) sums[i] += alone[i] ^ 0x8080u;
  }
  for (size_t i = 0; i < sums.size(); ++i) ASSERT_EQ(together[i], static_cast<uint16_t>(sums[i] ^ 0x8080u)) << "pair " << i;
}

TEST(Mixer, VolumeRowFromOutputVolumeAndMusicGain) {
  struct Case {
    uint8_t volume, gain, expected;
  };
  // The row is volume x gain >> 8. 64 x 128 >> 8 = 32, and 127 x 33 / 256 = 16.4 gives 16; 32 x
  // 255 >> 8 = 31, and 127 x 32 / 256 = 15.9 gives 15. Volume 0 still uses row 0, where 127 / 256
  // gives 0.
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
    // With the DMA programmed at the ring's start the pass fills up to the lead, 1736 bytes,
    // rather than the single tick an IDLE pass gives.
    sound::program_dma(s.dma_segment, s.ring_offset, s.ring_bytes);
    s.play_state = sound::SONG_ENDED;
    sound::mix_tick();
    // The voice is looped and would sound on for ever, so its silence here can come from the
    // SONG_ENDED state alone.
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
      // The first row of the VolumeTable serves as a tripwire: it must come through the pass
      // unchanged.
      const std::vector<uint8_t> table_before(platform::mem(s.dma_segment, s.volume_table_offset),
                                              platform::mem(s.dma_segment, s.volume_table_offset) + 256);
      sound::mix_tick();
      EXPECT_EQ(s.write_pos - s.ring_offset, c.expected_write_pos) << c.write_offset;
      // The third case mixes nothing, so the ring holds no samples to look at. In the others the
      // first and last wrapped bytes show that the whole excess was copied to the ring's start.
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
      // Set after prepare, whose compute_output_geometry would overwrite it. A mono pair takes 2
      // bytes and a stereo group 4, so 1 and 3 are the largest sizes that still give no pair; no
      // sample may be consumed either.
      s.tick_bytes = stereo ? 3 : 1;
      play(0, segment, std::vector<int8_t>(16, 64), 0, 16);
      sound::mix_tick();
      EXPECT_EQ(s.write_pos, s.ring_offset);
      EXPECT_EQ(s.channels[0].position, 0);
    });
  }
}

// --- Every way of walking a pass against the pair rules walked one pair at a time.

// The channels' part of a pass (no effect voices, the card not running) by the pair rules, one
// pair after another, reading the samples and the VolumeTable where they are in memory.
void reference_pass(SoundState& s) {
  uint8_t* m = platform::machine().memory();
  const uint32_t base = platform::linear(s.dma_segment, 0);
  // Offsets are 16 bits wide and wrap inside the DMA segment; the mask then wraps the address at
  // the top of memory.
  auto byte = [&](uint16_t offset) -> uint8_t& { return m[(base + offset) & platform::ADDRESS_MASK]; };
  // Each channel writes two samples side by side. In stereo the pairs of the two sides alternate,
  // so a channel's next pair is 4 bytes on.
  const uint16_t stride = s.stereo_output ? 4 : 2;
  const uint16_t pairs = s.stereo_output ? s.tick_bytes / 4 : s.tick_bytes / 2;
  if (pairs == 0) return;
  // Called when the position has reached the end. Without a usable loop it silences the voice and
  // returns false; otherwise it moves to the loop's start, keeping the fraction, and makes
  // loop_end the new end.
  auto reach_end = [](sound::ChannelState& ch) {
    if (ch.loop_end == 0 || ch.loop_end <= ch.loop_start) {
      ch.voice_data = 0;
      return false;
    }
    ch.end = ch.loop_end;
    ch.position = ch.loop_start;
    return true;
  };
  auto fetch = [&](sound::ChannelState& ch, uint8_t& sample) {
    sample = m[(ch.voice_data + ch.position) & platform::ADDRESS_MASK];
    // Position and fraction form an 8.8 sum with the step. With step 0x180 and fraction 0x80 the
    // low parts add up to 0x100, so the fraction becomes 0 and the position moves by 1 + 1 = 2.
    const unsigned sum = ch.fraction + (ch.step & 0xFFu);
    ch.fraction = static_cast<uint8_t>(sum);
    ch.position = static_cast<uint16_t>(ch.position + (ch.step >> 8) + (sum >> 8));
  };
  enum { STORE, ADD, ADD_FLIP };
  auto channel = [&](sound::ChannelState& ch, uint16_t at, int variant) {
    // The cap matters for volumes past 64: 80 x 230 >> 8 = 71 would lie beyond the last row, 63.
    const unsigned row = std::min<unsigned>((ch.output_volume * s.music_gain) >> 8, 63);
    const uint32_t table = base + s.volume_table_offset + row * 256;
    for (uint16_t pair = 0; pair < pairs; ++pair, at = static_cast<uint16_t>(at + stride)) {
      bool playing = false;
      uint8_t s1 = 0, s2 = 0;
      // Finds both samples of a pair or silences the voice. An end met before the second sample
      // drops the first and starts the pair over. A loop has to be longer than one step for this
      // to finish; the cases use 12 bytes or more against steps of up to 3.
      while (ch.voice_data != 0 && !playing) {
        if (ch.position >= ch.end) {
          if (!reach_end(ch)) break;
          continue;
        }
        fetch(ch, s1);
        if (ch.position >= ch.end) {
          if (!reach_end(ch)) break;
          continue;
        }
        fetch(ch, s2);
        playing = true;
      }
      const uint16_t w = playing ? static_cast<uint16_t>(m[(table + s1) & platform::ADDRESS_MASK] |
                                                         (m[(table + s2) & platform::ADDRESS_MASK] << 8))
                                 : 0;
      // A silent voice still goes through here with a word of 0: STORE has to clear what the ring
      // held before, and ADD_FLIP has to flip the sum.
      uint16_t word = static_cast<uint16_t>(byte(at) | (byte(static_cast<uint16_t>(at + 1)) << 8));
      word = variant == STORE ? w : static_cast<uint16_t>(word + w);
      if (variant == ADD_FLIP && s.voice_a.frame == 0) word ^= 0x8080;
      byte(at) = static_cast<uint8_t>(word);
      byte(static_cast<uint16_t>(at + 1)) = static_cast<uint8_t>(word >> 8);
    }
    return at;
  };
  // Accumulates over the channels, since each entry of SIDE_OFFSETS is relative to the channel
  // before it.
  int16_t o = 0;
  for (int c = 0; c < s.channel_count; ++c) {
    int variant = c == 0 ? STORE : (c == s.channel_count - 1 ? ADD_FLIP : ADD);
    if (s.stereo_output) {
      o = static_cast<int16_t>(o + sound::SIDE_OFFSETS[c]);
      // Channels 0 and 1 lie on different sides, so both have to store; the later ones add to what
      // these left.
      variant = c < 2 ? STORE : ADD;
    }
    const uint16_t after = channel(s.channels[c], static_cast<uint16_t>(s.write_pos + o), variant);
    // In stereo channel 1's value is the one that stays. Its side comes first in the group, so
    // mix_end is write_pos + 4 x pairs.
    if (variant == STORE) s.mix_end = after;
  }
  if (s.stereo_output) {
    // A group holds two samples of one side, then two of the other. Swapping the middle bytes
    // turns it into two frames, and the flip makes the signed sums unsigned around 0x80.
    for (uint16_t g = 0; g < pairs; ++g) {
      const auto at = static_cast<uint16_t>(s.write_pos + 4 * g);
      for (uint16_t i = 0; i < 4; ++i) byte(static_cast<uint16_t>(at + i)) ^= 0x80;
      std::swap(byte(static_cast<uint16_t>(at + 1)), byte(static_cast<uint16_t>(at + 2)));
    }
  }
  const auto e = static_cast<uint16_t>(s.ring_offset + s.ring_bytes);
  // Bytes past the ring's end are copied to its start: 6800 + 434 = 7234 is 290 past 6944, so 290
  // bytes move. Ending exactly at the ring's end copies nothing and puts write_pos back at the
  // start.
  if (s.mix_end >= e) {
    for (uint16_t i = 0; i < s.mix_end - e; ++i) {
      byte(static_cast<uint16_t>(s.ring_offset + i)) = byte(static_cast<uint16_t>(e + i));
    }
    s.write_pos = static_cast<uint16_t>(s.ring_offset + (s.mix_end - e));
  } else {
    s.write_pos = s.mix_end;
  }
}

// Voices at pitches below, at and above one byte per sample (up to and past the largest step the
// grouped walks take), short and long loops, ends inside a pass, a loop that ends at its start,
// volumes past 64; then the places that make the quick walks step aside: a VolumeTable row that
// no longer follows its rule, samples at the very top of memory, samples inside the ring. Every
// pass leaves memory and every voice exactly as the pair rules do.
TEST(Mixer, EveryWalkOfAPassGivesThePairRulesBytes) {
  enum class Place { Apart, TopOfMemory, InsideRing };
  struct Case {
    const char* name;
    uint8_t stereo;
    uint16_t channels;
    // One step per channel; with 4 channels the last four stay unused. The step 0 of an eighth
    // channel keeps that voice on one byte, so it never reaches its end.
    std::array<uint16_t, 8> steps;
    uint16_t loop_length;  // 0: not looped
    Place place;
    bool altered_row;
  };
  const Case cases[] = {
      {"mono, slow pitches, short loops", 0, 4, {0x40, 0xC0, 0x100, 0xF3}, 37, Place::Apart, false},
      {"mono, fast pitches", 0, 4, {0x101, 0x224, 0x225, 0x300}, 300, Place::Apart, false},
      {"mono, ends in the pass", 0, 4, {0x100, 0x1F0, 0x80, 0x20}, 0, Place::Apart, false},
      {"mono, 8 channels", 0, 8, {0x60, 0x90, 0x100, 0x150, 0x200, 0x224, 0x3A, 0}, 64, Place::Apart, false},
      {"stereo, 4 channels", 1, 4, {0x60, 0x151, 0xE0, 0x224}, 50, Place::Apart, false},
      {"stereo, 8 channels", 1, 8, {0x33, 0x60, 0x100, 0x101, 0x200, 0x225, 0x90, 0}, 23, Place::Apart, false},
      {"a row off its rule", 0, 4, {0x60, 0xC0, 0x180, 0x224}, 41, Place::Apart, true},
      {"stereo, a row off its rule", 1, 8, {0x60, 0xC0, 0x180, 0x224, 0x40, 0x80, 0xFF, 0x1}, 41, Place::Apart, true},
      {"samples at the top of memory", 0, 4, {0x100, 0x224, 0x80, 0x1C0}, 12, Place::TopOfMemory, false},
      {"samples inside the ring", 0, 4, {0x100, 0x90, 0x150, 0x70}, 200, Place::InsideRing, false},
      {"stereo, samples inside the ring", 1, 4, {0x100, 0x90, 0x150, 0x70}, 200, Place::InsideRing, false},
  };
  // Fits the spacing of 0x300 = 768 bytes used below, so samples placed apart don't overlap, even
  // with 8 channels.
  constexpr uint16_t LENGTH = 700;
  for (const Case& c : cases) {
    SoundMachine pc;
    pc.run([&](uint16_t segment) {
      prepare(segment, c.stereo, c.channels);
      SoundState& s = sound::state();
      s.music_gain = 230;
      uint8_t* m = platform::machine().memory();
      uint32_t seed = 12345;
      // A fixed seed makes each run use the same samples, positions and fractions, so a failure
      // repeats.
      auto random = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
      for (int ch = 0; ch < c.channels; ++ch) {
        uint32_t data = platform::linear(segment, static_cast<uint16_t>(SAMPLE_OFFSET + 0x300 * ch));
        uint16_t length = LENGTH;
        if (c.place == Place::TopOfMemory) {
          length = static_cast<uint16_t>(20 + 5 * ch);
          // Channel 0's sample ends with the last byte of memory, the others 3, 6 and 9 bytes
          // lower. They overlap, which does no harm as both walks read the same bytes.
          data = platform::MEMORY_BYTES - length - 3 * ch;
        } else if (c.place == Place::InsideRing) {
          // The passes overwrite these samples while the voices read them, so a walk that fetches
          // ahead of its writes or reorders the channels gives other bytes.
          data = platform::linear(s.dma_segment, static_cast<uint16_t>(s.ring_offset + 500 + 900 * ch));
        }
        for (uint16_t i = 0; i < length; ++i) m[data + i] = static_cast<uint8_t>(random());
        sound::ChannelState& v = s.channels[ch];
        v.voice_data = data;
        v.step = c.steps[ch];
        v.end = length;
        // At the top of memory the samples are 20 to 35 bytes long, so a voice may start past its
        // end and has to loop before its first byte.
        v.position = static_cast<uint16_t>(random() % 40);
        v.fraction = static_cast<uint8_t>(random());
        if (c.loop_length != 0) {
          v.loop_end = length;
          // The loop covers the tail of the sample: 700 - 37 = 663 for the first case.
          v.loop_start = static_cast<uint16_t>(length - std::min<uint16_t>(c.loop_length, length));
        }
        v.output_volume = static_cast<uint8_t>(ch == 1 ? 80 : 20 + 11 * ch);
      }
      if (c.loop_length != 0) s.channels[1].loop_start = s.channels[1].loop_end;  // ends at its start
      // Changes one entry of the row channel 0 uses. The reference reads the table from memory, so
      // a walk that computes the entry from the row's rule would differ.
      if (c.altered_row) {
        const unsigned row = std::min<unsigned>((s.channels[0].output_volume * s.music_gain) >> 8, 63);
        *platform::mem(s.dma_segment, static_cast<uint16_t>(s.volume_table_offset + row * 256 + 0x80)) ^= 0x5A;
      }
      // 24 passes take the write position round the ring. Mono meets its end exactly after 16
      // passes (16 x 434 = 6944); stereo overshoots on the eighth, 8 x 868 - 6432 = 512 bytes,
      // which have to be copied back.
      for (int pass = 0; pass < 24; ++pass) {
        const std::vector<uint8_t> memory_before(m, m + platform::MEMORY_BYTES);
        const SoundState state_before = s;
        sound::mix_tick();
        const std::vector<uint8_t> memory_mixed(m, m + platform::MEMORY_BYTES);
        const SoundState state_mixed = s;
        // Memory and state both go back to where the pass began, so the reference starts from the
        // same input. Its result, once found equal, is the start of the next pass.
        std::memcpy(m, memory_before.data(), memory_before.size());
        s = state_before;
        reference_pass(s);
        // Compares the whole memory, so a stray write outside the ring shows as well.
        ASSERT_EQ(std::memcmp(m, memory_mixed.data(), platform::MEMORY_BYTES), 0) << c.name << ", pass " << pass;
        ASSERT_EQ(s.write_pos, state_mixed.write_pos) << c.name << ", pass " << pass;
        ASSERT_EQ(s.mix_end, state_mixed.mix_end) << c.name << ", pass " << pass;
        for (int ch = 0; ch < c.channels; ++ch) {
          const sound::ChannelState& want = s.channels[ch];
          const sound::ChannelState& got = state_mixed.channels[ch];
          ASSERT_EQ(std::tie(want.voice_data, want.position, want.fraction, want.end),
                    std::tie(got.voice_data, got.position, got.fraction, got.end))
              << c.name << ", pass " << pass << ", channel " << ch;
        }
      }
    });
  }
}

}  // namespace
