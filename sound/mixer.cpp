#include "sound/mixer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/arith.h"
#include "sound/card_driver.h"
#include "sound/effects.h"
#include "sound/mix_kernel.h"
#include "sound/state.h"

namespace sound {

namespace {

static_assert(std::endian::native == std::endian::little, "the mixer copies pair words as host words");

// Signed byte arithmetic as the 8086 does it.
using platform::as_signed;
using platform::wrap8;
constexpr int8_t arithmetic_half(int8_t v) { return static_cast<int8_t>(v >> 1); }  // floors
constexpr uint16_t pair_word(uint8_t first, uint8_t second) {
  return static_cast<uint16_t>(first | (second << 8));
}
constexpr uint16_t PAIR_FLIP = 0x8080;

// The 8.8 advance of a voice: the fraction takes the step's low byte, the position its high
// byte and the fraction's carry. Returns the whole bytes moved.
inline uint16_t advance(uint8_t& fraction, uint16_t step) {
  const unsigned sum = fraction + (step & 0xFFu);
  fraction = static_cast<uint8_t>(sum);
  return static_cast<uint16_t>((step >> 8) + (sum >> 8));
}

enum class Variant { Store, Add, AddFlip };

// The OutputBuffer as the mixer sees it: 16-bit offsets from `dma_segment`.
struct Output {
  uint8_t* memory;
  uint32_t base;
  uint16_t word(uint16_t offset) const {
    return pair_word(memory[(base + offset) & platform::ADDRESS_MASK],
                     memory[(base + offset + 1u) & platform::ADDRESS_MASK]);
  }
  void set_word(uint16_t offset, uint16_t value) const {
    memory[(base + offset) & platform::ADDRESS_MASK] = static_cast<uint8_t>(value);
    memory[(base + offset + 1u) & platform::ADDRESS_MASK] = static_cast<uint8_t>(value >> 8);
  }
  uint8_t& byte(uint16_t offset) const { return memory[(base + offset) & platform::ADDRESS_MASK]; }
};

struct Pass {
  Output out;
  uint16_t start;   // first pair of this voice's part
  uint16_t stride;
  uint16_t pairs;
  bool flip;        // the add-and-flip variant flips (voice_a is not playing)
};

// Pairs from `at` on whose bytes stay below the 16-bit offsets' wrap (and so inside the address
// space, when the output's segment leaves a whole 64 KiB above it).
uint32_t straight_pairs(const Pass& pass, uint16_t at) {
  if (pass.out.base + 0x10000u > platform::MEMORY_BYTES || at >= 0xFFFFu) return 0;
  return (0xFFFEu - at) / pass.stride + 1;
}

// Pairs the voice can mix before its position may reach `end`. The 8.8 advance is one 24-bit
// addition of the step to position:fraction; below end x 256 that sum cannot have wrapped, so
// every advance that stays below it is one the pair loop would take without a check firing.
uint32_t pairs_before_end(uint16_t position, uint8_t fraction, uint16_t end, uint16_t step) {
  if (step == 0) return ~uint32_t{0};
  const uint32_t now = (uint32_t{position} << 8) | fraction;
  const uint32_t limit = uint32_t{end} << 8;
  return ((limit - 1 - now) / step) / 2;
}

// What a voice does at its `end`: loop (true) or fall silent (false). A loop whose end is not
// above its start would never move the position on: such a sample plays as not looped.
bool reach_end(ChannelState& channel, uint16_t& position, uint16_t& end) {
  if (channel.loop_end == 0 || channel.loop_end <= channel.loop_start) {
    channel.voice_data = 0;
    return false;
  }
  end = channel.loop_end;
  position = channel.loop_start;
  return true;
}

// A channel's voice as locals while it mixes; written back when it is done.
struct Voice {
  explicit Voice(const ChannelState& channel)
      : position(channel.position), end(channel.end), fraction(channel.fraction), step(channel.step) {}
  void write_back(ChannelState& channel) const {
    channel.position = position;
    channel.end = end;
    channel.fraction = fraction;
  }
  uint16_t position;
  uint16_t end;
  uint8_t fraction;
  uint16_t step;
};

// The voice's next two sample bytes by the pair rules: an end reached at either sample loops
// the voice and starts the pair again (a first sample so fetched is not heard), or stops it.
// False when the voice stopped.
bool fetch_pair(ChannelState& channel, Voice& v, const uint8_t* memory, uint8_t& s1, uint8_t& s2) {
  for (;;) {
    if (v.position >= v.end) {
      if (!reach_end(channel, v.position, v.end)) return false;
      continue;
    }
    s1 = memory[(channel.voice_data + v.position) & platform::ADDRESS_MASK];
    v.position = static_cast<uint16_t>(v.position + advance(v.fraction, v.step));
    if (v.position >= v.end) {
      if (!reach_end(channel, v.position, v.end)) return false;
      continue;
    }
    s2 = memory[(channel.voice_data + v.position) & platform::ADDRESS_MASK];
    v.position = static_cast<uint16_t>(v.position + advance(v.fraction, v.step));
    return true;
  }
}

// The VolumeTable row a channel plays through.
unsigned volume_row_index(const ChannelState& channel, uint8_t music_gain) {
  const unsigned row_index = (static_cast<unsigned>(channel.output_volume) * music_gain) >> 8;
  return std::min<unsigned>(row_index, VOLUME_ROWS - 1);  // a volume above 64 plays at the top row
}
const uint8_t* volume_row(const ChannelState& channel, const Output& out, uint8_t music_gain, uint16_t volume_table) {
  const unsigned row_index = volume_row_index(channel, music_gain);
  return out.memory + ((out.base + volume_table + row_index * 256u) & platform::ADDRESS_MASK);
}

// One channel's pair words added into `sum[0..pairs)`: the kernel over each stretch before an
// end, the pair rules at the ends; nothing once the voice stops. The caller has made sure that
// all of the voice's bytes (to its end and its loop's end) lie below the top of memory.
void add_channel_words(ChannelState& channel, const uint8_t* memory, const uint8_t* row, const VolumeFormula* formula,
                       ScaledBytes& scaled, uint32_t pairs, uint16_t* sum) {
  Voice v(channel);
  uint32_t done = 0;
  while (done < pairs && channel.voice_data != 0) {
    if (v.position < v.end) {
      const uint32_t straight = std::min(pairs_before_end(v.position, v.fraction, v.end, v.step), pairs - done);
      if (straight > 0) {
        uint32_t position_fraction = (uint32_t{v.position} << 8) | v.fraction;
        add_voice_words(scaled, memory + channel.voice_data, platform::MEMORY_BYTES - channel.voice_data, row, formula,
                        position_fraction, v.step, v.end, straight, sum + done);
        v.position = static_cast<uint16_t>(position_fraction >> 8);
        v.fraction = static_cast<uint8_t>(position_fraction);
        done += straight;
        continue;
      }
    }
    uint8_t s1 = 0, s2 = 0;
    if (!fetch_pair(channel, v, memory, s1, s2)) break;
    sum[done] = static_cast<uint16_t>(sum[done] + pair_word(row[s1], row[s2]));
    ++done;
  }
  v.write_back(channel);
}

// One channel over the pass's pairs, straight into the output, pair by pair: the way that
// gives the right bytes whatever overlaps what in memory. Returns the offset after its last pair.
uint16_t mix_channel(ChannelState& channel, const Pass& pass, Variant variant, uint8_t music_gain,
                     uint16_t volume_table) {
  const uint8_t* row = volume_row(channel, pass.out, music_gain, volume_table);
  Voice v(channel);
  uint16_t at = pass.start;
  for (uint16_t done = 0; done < pass.pairs; ++done, at = static_cast<uint16_t>(at + pass.stride)) {
    uint8_t s1 = 0, s2 = 0;
    const bool playing = channel.voice_data != 0 && fetch_pair(channel, v, pass.out.memory, s1, s2);
    // A silent voice stores zeros, adds nothing and (the last channel) only flips.
    const uint16_t w = playing ? pair_word(row[s1], row[s2]) : 0;
    uint16_t word = variant == Variant::Store ? w : static_cast<uint16_t>(pass.out.word(at) + w);
    if (variant == Variant::AddFlip && pass.flip) word ^= PAIR_FLIP;
    if (variant != Variant::Add || playing) pass.out.set_word(at, word);
  }
  v.write_back(channel);
  return at;
}

// One effect voice over the pass's pairs; `mono` flips the pairs it touches (and, once the voice
// has ended, the rest).
void mix_effect(EffectVoice& voice, const Pass& pass, bool mono) {
  if (voice.frame == 0) return;
  ems_save_map();
  const EmsWindow window = ems_map_window(voice.position);
  uint8_t* memory = pass.out.memory;
  const uint32_t frame_base = static_cast<uint32_t>(window.segment) << 4;
  uint16_t u = window.offset;
  const uint16_t u0 = u;
  uint16_t at = pass.start;
  uint16_t done = 0;
  bool ended = false;
  auto take = [&](uint8_t& sample) {
    sample = memory[(frame_base + u) & platform::ADDRESS_MASK];
    const uint16_t moved = advance(voice.fraction, voice.step);
    u = static_cast<uint16_t>(u + moved);
    const bool out_of_bytes = moved >= voice.remaining;  // went below 0 or reached 0
    voice.remaining = static_cast<uint16_t>(voice.remaining - moved);
    return out_of_bytes;
  };
  while (done < pass.pairs) {
    uint8_t e1 = 0, e2 = 0;
    if (take(e1)) {
      ended = true;
      break;  // this pair keeps the music as it is
    }
    uint8_t& first = pass.out.byte(at);
    uint8_t& second = pass.out.byte(static_cast<uint16_t>(at + 1));
    first = wrap8(arithmetic_half(as_signed(first)));
    second = wrap8(arithmetic_half(as_signed(second)));
    const bool last = take(e2);
    uint16_t sum = static_cast<uint16_t>(pass.out.word(at) + pair_word(e1, e2));
    if (mono) sum ^= PAIR_FLIP;
    pass.out.set_word(at, sum);
    at = static_cast<uint16_t>(at + pass.stride);
    ++done;
    if (last) {
      ended = true;
      break;
    }
  }
  if (ended) {
    voice.frame = 0;
    if (mono) {
      for (; done < pass.pairs; ++done, at = static_cast<uint16_t>(at + pass.stride)) {
        pass.out.set_word(at, pass.out.word(at) ^ PAIR_FLIP);
      }
    }
  }
  voice.position += static_cast<uint16_t>(u - u0);
  ems_restore_map();
}

// The byte count of this pass: one tick's worth before the card runs, else up to the lead
// ahead of the card's read position, never past the ring region's end.
uint16_t bytes_to_mix(const SoundState& s) {
  if (s.play_state != PLAYING && s.play_state != SONG_ENDED && s.play_state != PAUSED) return s.tick_bytes;
  const uint16_t d = static_cast<uint16_t>(dma_read_offset() & 0xFFFE);
  uint16_t t = static_cast<uint16_t>(d + s.lead_bytes);
  if (t >= s.ring_bytes) t = static_cast<uint16_t>(t - s.ring_bytes);
  int32_t n = int32_t{s.ring_offset} + t - s.write_pos;
  if (n < 0) n += s.ring_bytes;
  const int32_t used = s.write_pos - s.ring_offset;
  if (used + n >= RING_REGION_BYTES) n = RING_REGION_BYTES - used;
  return static_cast<uint16_t>(n);
}

// Whether a voice's bytes from `first` to `end`, or its volume row, lie in the output span
// [out_first, out_end): the kernel reads them before the pairs are written, which gives the pair
// loop's bytes only when the writes cannot change what is read.
bool reads_from_output(uint32_t first, uint32_t end, uint32_t row_first, uint32_t out_first, uint32_t out_end) {
  const auto overlap = [](uint32_t a_first, uint32_t a_end, uint32_t b_first, uint32_t b_end) {
    return a_first < b_end && b_first < a_end;
  };
  return overlap(first, end, out_first, out_end) || overlap(row_first, row_first + 256, out_first, out_end);
}

template <typename Word>
inline void store_host_word(uint8_t* at, Word value) {
  std::memcpy(at, &value, sizeof value);
}

// A stereo group from its two sides' words (the second side's at offset 2), signed to unsigned and
// with its two pairs interleaved into two frames: the first side's low byte, the second's, then
// the high bytes the same way.
constexpr uint32_t finished_group(uint16_t first_side, uint16_t second_side) {
  return ((first_side & 0xFFu) | ((second_side & 0xFFu) << 8) | (static_cast<uint32_t>(first_side >> 8) << 16) |
          (static_cast<uint32_t>(second_side >> 8) << 24)) ^
         0x80808080u;
}

// The pairs of a pass with the channels of each side summed in local words a block at a time
// and each side written once (mono: one side, flipped unless voice_a plays; stereo: two, flipped
// later with the frames). Every side starts with a storing channel and the pair additions wrap
// at 16 bits, so the sum is the bytes the channel-by-channel order leaves, as long as no voice
// reads from the pairs written and no offset wraps: where either might, nothing is mixed here.
// With `frames_finished` (stereo with no effect voice to mix after the channels) the groups go
// out as the finished frames they become. Returns the pairs mixed.
uint32_t mix_together(SoundState& s, const Pass& pass, bool frames_finished) {
  const int count = s.channel_count;
  if (count < 2) return 0;  // a lone channel is stored, never flipped
  const bool stereo = pass.stride == 4;
  // Where each channel's part of a group lies (the side), as the running offsets put it.
  std::array<uint16_t, MAX_CHANNELS> side{};
  int16_t o = 0;
  for (int c = 0; c < count; ++c) {
    o = static_cast<int16_t>(o + SIDE_OFFSETS[c]);
    side[c] = stereo ? static_cast<uint16_t>(o) : 0;
  }
  const uint32_t pairs = std::min<uint32_t>(
      {pass.pairs, straight_pairs(pass, pass.start), straight_pairs(pass, static_cast<uint16_t>(pass.start + 2))});
  if (pairs == 0) return 0;
  const uint32_t out_first = pass.out.base + pass.start;
  const uint32_t out_end = out_first + pass.stride * pairs;
  std::array<const uint8_t*, MAX_CHANNELS> rows{};
  std::array<VolumeFormula, MAX_CHANNELS> formulas{};
  std::array<const VolumeFormula*, MAX_CHANNELS> formula{};  // where the row follows its rule
  for (int c = 0; c < count; ++c) {
    const ChannelState& ch = s.channels[c];
    if (ch.voice_data == 0) continue;
    const auto row_index = static_cast<int>(volume_row_index(ch, s.music_gain));
    const uint32_t first = ch.voice_data + std::min(ch.position, ch.loop_start);
    const uint32_t end = ch.voice_data + std::max(ch.end, ch.loop_end);
    rows[c] = volume_row(ch, pass.out, s.music_gain, s.volume_table_offset);
    if (end > platform::MEMORY_BYTES ||
        reads_from_output(first, end, static_cast<uint32_t>(rows[c] - pass.out.memory), out_first, out_end)) {
      return 0;
    }
    if (row_follows_formula(rows[c], row_index, s.stereo_output, s.channel_count)) {
      formulas[c] = {static_cast<int16_t>(row_index + 1), s.stereo_output, s.channel_count == 8};
      formula[c] = &formulas[c];
    }
  }
  std::array<std::array<uint16_t, KERNEL_MAX_PAIRS + KERNEL_SPARE_WORDS>, 2> sums;  // by side offset / 2
  std::array<ScaledBytes, MAX_CHANNELS> scaled;
  const uint16_t flip = pass.flip ? PAIR_FLIP : 0;
  const uint32_t stride = pass.stride;
  for (uint32_t done = 0; done < pairs;) {
    const uint32_t block = std::min(KERNEL_MAX_PAIRS, pairs - done);
    // The whole of each side's words, a count the compiler knows: a few vector stores, where
    // a fill of the block's own length became a string instruction slow to start.
    sums[0].fill(0);
    if (stereo) sums[1].fill(0);
    for (int c = 0; c < count; ++c) {
      add_channel_words(s.channels[c], pass.out.memory, rows[c], formula[c], scaled[c], block, sums[side[c] / 2].data());
    }
    // The words go out as the little-endian pairs they are (one side at stride 2, or the two
    // sides of each 4-byte group), each stored where it is made.
    // The ring and the local sums never overlap: told so, the compiler stores whole vectors.
    uint8_t* __restrict out = pass.out.memory + out_first + stride * done;
    const uint16_t* __restrict first = sums[0].data();
    const uint16_t* __restrict second = sums[1].data();
    if (stereo) {
      if (frames_finished) {
        for (uint32_t i = 0; i < block; ++i) store_host_word(out + 4 * i, finished_group(first[i], second[i]));
      } else {
        for (uint32_t i = 0; i < block; ++i) store_host_word(out + 4 * i, first[i] | (uint32_t{second[i]} << 16));
      }
    } else {
      for (uint32_t i = 0; i < block; ++i) store_host_word(out + 2 * i, static_cast<uint16_t>(first[i] ^ flip));
    }
    done += block;
  }
  return pairs;
}

// The channels of the pass: all together as far as that goes, then the rest channel by channel.
// Sets `mix_end` as the storing channels do. Returns the pairs mixed together.
uint16_t mix_channels(SoundState& s, const Pass& pass, bool frames_finished) {
  const auto together = static_cast<uint16_t>(mix_together(s, pass, frames_finished));
  Pass rest{pass.out, 0, pass.stride, static_cast<uint16_t>(pass.pairs - together), pass.flip};
  const bool stereo = pass.stride == 4;
  const int last = s.channel_count - 1;
  int16_t o = 0;
  for (int c = 0; c <= last; ++c) {
    Variant variant = Variant::Add;
    if (stereo) {
      o = static_cast<int16_t>(o + SIDE_OFFSETS[c]);
      if (c < 2) variant = Variant::Store;
    } else if (c == 0) {
      variant = Variant::Store;
    } else if (c == last) {
      variant = Variant::AddFlip;
    }
    rest.start = static_cast<uint16_t>(pass.start + o + pass.stride * together);
    const uint16_t after = mix_channel(s.channels[c], rest, variant, s.music_gain, s.volume_table_offset);
    if (variant == Variant::Store) s.mix_end = after;
  }
  return together;
}

void mix_mono(SoundState& s, const Output& out, uint16_t pairs) {
  const bool voice_a_playing = s.voice_a.frame != 0;
  const Pass pass{out, s.write_pos, 2, pairs, !voice_a_playing};
  mix_channels(s, pass, false);
  mix_effect(s.voice_a, pass, true);
}

// Signed to unsigned, and the two pairs of each group interleaved into two frames.
void finish_frames(const Output& out, uint16_t write_pos, uint16_t groups) {
  const Pass pass{out, write_pos, 4, groups, false};
  const uint32_t straight = std::min<uint32_t>(groups, straight_pairs(pass, static_cast<uint16_t>(write_pos + 2)));
  uint8_t* group = &out.byte(write_pos);
  for (uint32_t g = 0; g < straight; ++g, group += 4) {
    const uint8_t b0 = group[0], b1 = group[1], b2 = group[2], b3 = group[3];
    group[0] = b0 ^ 0x80;
    group[1] = b2 ^ 0x80;
    group[2] = b1 ^ 0x80;
    group[3] = b3 ^ 0x80;
  }
  for (uint16_t g = static_cast<uint16_t>(straight); g < groups; ++g) {
    const uint16_t at = static_cast<uint16_t>(write_pos + 4 * g);
    for (uint16_t i = 0; i < 4; ++i) out.byte(static_cast<uint16_t>(at + i)) ^= 0x80;
    std::swap(out.byte(static_cast<uint16_t>(at + 1)), out.byte(static_cast<uint16_t>(at + 2)));
  }
}

void mix_stereo(SoundState& s, const Output& out, uint16_t pairs) {
  Pass pass{out, s.write_pos, 4, pairs, false};
  // Without an effect voice to add after the channels, the groups mixed together go out finished.
  const bool frames_finished = s.voice_a.frame == 0 && s.voice_b.frame == 0;
  const uint16_t together = mix_channels(s, pass, frames_finished);
  const uint16_t finished = frames_finished ? together : 0;
  int16_t o = 0;
  for (int c = 0; c <= s.channel_count; ++c) o = static_cast<int16_t>(o + SIDE_OFFSETS[c]);
  pass.start = static_cast<uint16_t>(s.write_pos + o);
  mix_effect(s.voice_a, pass, false);
  o = static_cast<int16_t>(o - 2);
  pass.start = static_cast<uint16_t>(s.write_pos + o);
  mix_effect(s.voice_b, pass, false);
  finish_frames(out, static_cast<uint16_t>(s.write_pos + 4 * finished), static_cast<uint16_t>(pairs - finished));
}

void wrap_ring(SoundState& s, const Output& out) {
  const uint16_t e = static_cast<uint16_t>(s.ring_offset + s.ring_bytes);
  if (s.mix_end >= e) {
    const uint16_t overrun = static_cast<uint16_t>(s.mix_end - e);
    std::memmove(&out.byte(s.ring_offset), &out.byte(e), overrun);
    s.write_pos = static_cast<uint16_t>(s.ring_offset + overrun);
  } else {
    s.write_pos = s.mix_end;
  }
}

}  // namespace

int8_t volume_entry(int row, uint8_t sample, uint8_t stereo_output, uint16_t channel_count) {
  const int v = row + 1;
  int p = as_signed(sample) * v;  // fits a signed 16-bit value
  if (p < 0 && (p & 0xFF) != 0) p += 256;  // the high byte moves one step towards zero
  const auto shifted = static_cast<uint16_t>(static_cast<uint16_t>(p) << stereo_output);
  int8_t entry = as_signed(static_cast<uint8_t>(shifted >> 8));
  if (channel_count == 8) entry = arithmetic_half(entry);
  return entry;
}

void build_volume_table() {
  const SoundState& s = state();
  uint8_t* table = platform::mem(s.dma_segment, s.volume_table_offset);
  for (int r = 0; r < VOLUME_ROWS; ++r) {
    for (int b = 0; b < 256; ++b) {
      table[r * 256 + b] = static_cast<uint8_t>(volume_entry(r, static_cast<uint8_t>(b), s.stereo_output, s.channel_count));
    }
  }
}

void hold_rate_to_output() {
  SoundState& s = state();
  const uint16_t highest = s.stereo_output == 1 ? OUTPUT_RATE_MAX_STEREO : OUTPUT_RATE_MAX_MONO;
  s.mix_rate = std::clamp(s.mix_rate, OUTPUT_RATE_MIN, highest);
}

void compute_output_geometry() {
  SoundState& s = state();
  s.step_dividend = AMIGA_CLOCK_X256 / s.mix_rate;
  s.tick_bytes = static_cast<uint16_t>(((uint32_t{s.mix_rate} * 20) >> 10) << s.stereo_output);
  s.lead_bytes = static_cast<uint16_t>(4 * s.tick_bytes);
  s.ring_bytes = static_cast<uint16_t>(((4u * s.lead_bytes) >> s.stereo_output) - 512u * s.stereo_output);
}

void mix_tick() {
  SoundState& s = state();
  if (s.play_state == SONG_ENDED || s.play_state == PAUSED) {
    for (ChannelState& channel : s.channels) channel.voice_data = 0;
  }
  const uint16_t n = bytes_to_mix(s);
  const uint16_t pairs = s.stereo_output == 1 ? n / 4 : n / 2;
  if (pairs == 0) return;
  const Output out{platform::machine().memory(), platform::linear(s.dma_segment, 0)};
  if (s.stereo_output == 1) {
    mix_stereo(s, out, pairs);
  } else {
    mix_mono(s, out, pairs);
  }
  wrap_ring(s, out);
  if (s.play_state == PRIMED) {
    s.play_state = PLAYING;
    dsp_start_output();
  }
}

}  // namespace sound
