#include "sound/mixer.h"

#include <algorithm>
#include <cstring>

#include "platform/arith.h"
#include "sound/card_driver.h"
#include "sound/effects.h"
#include "sound/state.h"

namespace sound {

namespace {

// Signed byte arithmetic as the 8086 does it.
using platform::as_signed;
constexpr uint8_t as_byte(int v) { return static_cast<uint8_t>(v); }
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

// --- Straight runs: the stretches where no offset wraps, walked with plain pointers. Each run
// makes the same reads and writes in the same order as the pair loop it stands for, so it
// gives the same bytes whatever overlaps what in memory.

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

template <Variant variant>
void mix_straight(const uint8_t* samples, const uint8_t* row, uint8_t* out, uint16_t stride, uint32_t pairs,
                  uint32_t& position_fraction, uint16_t step, uint16_t flip) {
  uint32_t p = position_fraction;
  for (uint32_t i = 0; i < pairs; ++i, out += stride) {
    const uint8_t s1 = samples[p >> 8];
    p += step;
    const uint8_t s2 = samples[p >> 8];
    p += step;
    const uint16_t w = pair_word(row[s1], row[s2]);
    uint16_t v = w;
    if constexpr (variant != Variant::Store) v = static_cast<uint16_t>(pair_word(out[0], out[1]) + w);
    if constexpr (variant == Variant::AddFlip) v ^= flip;
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
  }
  position_fraction = p;
}

// A silent voice's part of the pairs from `at` on.
void mix_silence(const Pass& pass, Variant variant, uint16_t at, uint16_t pairs_left) {
  if (variant == Variant::Add || (variant == Variant::AddFlip && !pass.flip)) return;  // nothing changes
  const uint32_t straight = std::min<uint32_t>(pairs_left, straight_pairs(pass, at));
  uint8_t* out = &pass.out.byte(at);
  for (uint32_t i = 0; i < straight; ++i, out += pass.stride) {
    if (variant == Variant::Store) {
      out[0] = 0;
      out[1] = 0;
    } else {
      out[0] ^= 0x80;
      out[1] ^= 0x80;
    }
  }
  at = static_cast<uint16_t>(at + pass.stride * straight);
  pairs_left = static_cast<uint16_t>(pairs_left - straight);
  for (uint16_t i = 0; i < pairs_left; ++i, at = static_cast<uint16_t>(at + pass.stride)) {
    if (variant == Variant::Store) {
      pass.out.set_word(at, 0);
    } else if (variant == Variant::AddFlip && pass.flip) {
      pass.out.set_word(at, pass.out.word(at) ^ PAIR_FLIP);
    }
  }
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

// The VolumeTable row a channel plays through.
const uint8_t* volume_row(const ChannelState& channel, const Output& out, uint8_t music_gain, uint16_t volume_table) {
  unsigned row_index = (static_cast<unsigned>(channel.output_volume) * music_gain) >> 8;
  if (row_index >= VOLUME_ROWS) row_index = VOLUME_ROWS - 1;  // a volume above 64 plays at the top row
  return out.memory + ((out.base + volume_table + row_index * 256u) & platform::ADDRESS_MASK);
}

// One channel over the pass's pairs. Returns the offset after its last pair.
template <Variant variant>
uint16_t mix_channel(ChannelState& channel, const Pass& pass, uint8_t music_gain, uint16_t volume_table) {
  uint8_t* memory = pass.out.memory;
  const uint8_t* row = volume_row(channel, pass.out, music_gain, volume_table);
  // The voice as locals for the loop; written back at the end.
  uint16_t position = channel.position;
  uint16_t end = channel.end;
  uint8_t fraction = channel.fraction;
  const uint16_t step = channel.step;
  uint16_t at = pass.start;
  uint16_t done = 0;
  const uint16_t flip = pass.flip ? PAIR_FLIP : 0;
  while (done < pass.pairs && channel.voice_data != 0) {
    const uint32_t data = channel.voice_data;
    if (position >= end) {
      if (!reach_end(channel, position, end)) break;
      continue;
    }
    if (data + end <= platform::MEMORY_BYTES) {
      const uint32_t straight = std::min({pairs_before_end(position, fraction, end, step),
                                          uint32_t{static_cast<uint16_t>(pass.pairs - done)}, straight_pairs(pass, at)});
      if (straight > 0) {
        uint32_t position_fraction = (uint32_t{position} << 8) | fraction;
        mix_straight<variant>(memory + data, row, &pass.out.byte(at), pass.stride, straight, position_fraction, step, flip);
        position = static_cast<uint16_t>(position_fraction >> 8);
        fraction = static_cast<uint8_t>(position_fraction);
        at = static_cast<uint16_t>(at + pass.stride * straight);
        done = static_cast<uint16_t>(done + straight);
        continue;
      }
    }
    const uint8_t s1 = memory[(data + position) & platform::ADDRESS_MASK];
    position = static_cast<uint16_t>(position + advance(fraction, step));
    if (position >= end) {
      if (!reach_end(channel, position, end)) break;
      continue;  // the pair starts again: s1 is not heard
    }
    const uint8_t s2 = memory[(data + position) & platform::ADDRESS_MASK];
    position = static_cast<uint16_t>(position + advance(fraction, step));
    const uint16_t w = pair_word(row[s1], row[s2]);
    if constexpr (variant == Variant::Store) {
      pass.out.set_word(at, w);
    } else if constexpr (variant == Variant::Add) {
      pass.out.set_word(at, static_cast<uint16_t>(pass.out.word(at) + w));
    } else {
      pass.out.set_word(at, static_cast<uint16_t>((pass.out.word(at) + w) ^ (pass.flip ? PAIR_FLIP : 0)));
    }
    at = static_cast<uint16_t>(at + pass.stride);
    ++done;
  }
  channel.position = position;
  channel.end = end;
  channel.fraction = fraction;
  mix_silence(pass, variant, at, static_cast<uint16_t>(pass.pairs - done));
  return static_cast<uint16_t>(pass.start + pass.stride * pass.pairs);
}

uint16_t mix_channel(ChannelState& channel, const Pass& pass, Variant variant, uint8_t music_gain,
                     uint16_t volume_table) {
  switch (variant) {
    case Variant::Store: return mix_channel<Variant::Store>(channel, pass, music_gain, volume_table);
    case Variant::Add: return mix_channel<Variant::Add>(channel, pass, music_gain, volume_table);
    case Variant::AddFlip: break;
  }
  return mix_channel<Variant::AddFlip>(channel, pass, music_gain, volume_table);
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
    first = as_byte(arithmetic_half(as_signed(first)));
    second = as_byte(arithmetic_half(as_signed(second)));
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

// Half-open ranges of linear addresses.
bool overlap(uint32_t a_first, uint32_t a_end, uint32_t b_first, uint32_t b_end) {
  return a_first < b_end && b_first < a_end;
}

// The mono pass's first pairs with every voice in a straight stretch, the channels summed in a
// local accumulator a block at a time and the block written once. The channel-by-channel order
// gives the same bytes as long as no voice reads from the pairs written: where one might (its
// samples or its volume row among them), nothing is mixed here. Returns the pairs mixed.
uint32_t mix_mono_together(SoundState& s, const Pass& pass) {
  const int count = s.channel_count;
  if (count < 2) return 0;  // one channel is stored, never flipped
  uint32_t pairs = std::min<uint32_t>(pass.pairs, straight_pairs(pass, pass.start));
  for (int c = 0; c < count; ++c) {
    const ChannelState& ch = s.channels[c];
    if (ch.voice_data == 0) continue;
    if (ch.position >= ch.end || ch.voice_data + ch.end > platform::MEMORY_BYTES) return 0;
    pairs = std::min(pairs, pairs_before_end(ch.position, ch.fraction, ch.end, ch.step));
  }
  if (pairs == 0) return 0;
  const uint32_t out_first = pass.out.base + pass.start;
  const uint32_t out_end = out_first + pass.stride * pairs;
  std::array<const uint8_t*, MAX_CHANNELS> rows{};
  for (int c = 0; c < count; ++c) {
    const ChannelState& ch = s.channels[c];
    if (ch.voice_data == 0) continue;
    rows[c] = volume_row(ch, pass.out, s.music_gain, s.volume_table_offset);
    const auto row_first = static_cast<uint32_t>(rows[c] - pass.out.memory);
    if (overlap(ch.voice_data + ch.position, ch.voice_data + ch.end, out_first, out_end) ||
        overlap(row_first, row_first + 256, out_first, out_end)) {
      return 0;
    }
  }
  constexpr uint32_t BLOCK_PAIRS = 256;
  std::array<uint16_t, BLOCK_PAIRS> sum;
  const uint16_t flip = pass.flip ? PAIR_FLIP : 0;
  uint8_t* out = pass.out.memory + out_first;
  for (uint32_t done = 0; done < pairs;) {
    const uint32_t block = std::min(BLOCK_PAIRS, pairs - done);
    std::fill_n(sum.begin(), block, uint16_t{0});
    for (int c = 0; c < count; ++c) {
      ChannelState& ch = s.channels[c];
      if (ch.voice_data == 0) continue;
      const uint8_t* samples = pass.out.memory + ch.voice_data;
      const uint8_t* row = rows[c];
      uint32_t p = (uint32_t{ch.position} << 8) | ch.fraction;
      for (uint32_t i = 0; i < block; ++i) {
        const uint8_t s1 = samples[p >> 8];
        p += ch.step;
        const uint8_t s2 = samples[p >> 8];
        p += ch.step;
        sum[i] = static_cast<uint16_t>(sum[i] + pair_word(row[s1], row[s2]));
      }
      ch.position = static_cast<uint16_t>(p >> 8);
      ch.fraction = static_cast<uint8_t>(p);
    }
    for (uint32_t i = 0; i < block; ++i, out += pass.stride) {
      const uint16_t v = sum[i] ^ flip;
      out[0] = static_cast<uint8_t>(v);
      out[1] = static_cast<uint8_t>(v >> 8);
    }
    done += block;
  }
  return pairs;
}

void mix_mono(SoundState& s, const Output& out, uint16_t pairs) {
  const bool voice_a_playing = s.voice_a.frame != 0;
  const Pass pass{out, s.write_pos, 2, pairs, !voice_a_playing};
  const auto together = static_cast<uint16_t>(mix_mono_together(s, pass));
  // The rest channel by channel, each voice as far as it goes.
  const Pass rest{out, static_cast<uint16_t>(pass.start + pass.stride * together), pass.stride,
                  static_cast<uint16_t>(pairs - together), pass.flip};
  const int last = s.channel_count - 1;
  for (int c = 0; c <= last; ++c) {
    const Variant variant = c == 0 ? Variant::Store : (c == last ? Variant::AddFlip : Variant::Add);
    const uint16_t after = mix_channel(s.channels[c], rest, variant, s.music_gain, s.volume_table_offset);
    if (variant == Variant::Store) s.mix_end = after;
  }
  mix_effect(s.voice_a, pass, true);
}

void mix_stereo(SoundState& s, const Output& out, uint16_t pairs) {
  Pass pass{out, s.write_pos, 4, pairs, false};
  int16_t o = 0;
  for (int c = 0; c < s.channel_count; ++c) {
    o = static_cast<int16_t>(o + SIDE_OFFSETS[c]);
    pass.start = static_cast<uint16_t>(s.write_pos + o);
    const Variant variant = c < 2 ? Variant::Store : Variant::Add;
    const uint16_t after = mix_channel(s.channels[c], pass, variant, s.music_gain, s.volume_table_offset);
    if (variant == Variant::Store) s.mix_end = after;
  }
  o = static_cast<int16_t>(o + SIDE_OFFSETS[s.channel_count]);
  pass.start = static_cast<uint16_t>(s.write_pos + o);
  mix_effect(s.voice_a, pass, false);
  o = static_cast<int16_t>(o - 2);
  pass.start = static_cast<uint16_t>(s.write_pos + o);
  mix_effect(s.voice_b, pass, false);
  // Signed to unsigned, and the two pairs of each group interleaved into two frames.
  for (uint16_t g = 0; g < pairs; ++g) {
    const uint16_t at = static_cast<uint16_t>(s.write_pos + 4 * g);
    for (uint16_t i = 0; i < 4; ++i) out.byte(static_cast<uint16_t>(at + i)) ^= 0x80;
    std::swap(out.byte(static_cast<uint16_t>(at + 1)), out.byte(static_cast<uint16_t>(at + 2)));
  }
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
