#include "sound/mix_kernel.h"

#include "sound/mixer.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KALVOR_MIX_SHUFFLE 1
#endif

namespace sound {

namespace {

// Up to one byte per output sample, sixteen output samples read at most sixteen consecutive
// source bytes (one 16-byte load, one shuffle); eight samples do up to the second step.
constexpr uint16_t SPAN_MAX_STEP = 256;
constexpr uint16_t COMPUTED_MAX_STEP = 548;
constexpr uint32_t LOAD_BYTES = 16;

constexpr uint16_t pair_word(uint8_t first, uint8_t second) {
  return static_cast<uint16_t>(first | (second << 8));
}

// Output sample n of a stretch is entry(source[(p + n x step) >> 8]), two to a pair word; gives
// the position past the last.
template <typename Entry>
uint32_t add_stepped(const uint8_t* source, uint32_t p, uint16_t step, uint32_t pairs, uint16_t* sum, Entry entry) {
  for (uint32_t i = 0; i < pairs; ++i) {
    const uint8_t e1 = entry(source[p >> 8]);
    p += step;
    const uint8_t e2 = entry(source[p >> 8]);
    p += step;
    sum[i] = static_cast<uint16_t>(sum[i] + pair_word(e1, e2));
  }
  return p;
}

// out[j] = row[in[j]], eight at a time: the entries go out in one store per eight, which the
// compiler cannot do itself while `out` might be the bytes it reads.
void look_up(const uint8_t* in, const uint8_t* row, uint32_t count, uint8_t* out) {
  uint32_t j = 0;
  for (; j + 8 <= count; j += 8) {
    uint64_t entries = 0;
    for (uint32_t k = 0; k < 8; ++k) entries |= uint64_t{row[in[j + k]]} << (8 * k);
    std::memcpy(out + j, &entries, sizeof entries);  // little-endian, as the host is
  }
  for (; j < count; ++j) out[j] = row[in[j]];
}

#ifdef KALVOR_MIX_SHUFFLE
#define KALVOR_WIDE __attribute__((target("avx2")))

// The stereo entries of sixteen samples (signed 16-bit lanes) by the VolumeTable's rule: scaled,
// moved one step towards zero where negative with a non-zero low byte, shifted for stereo, and
// the high byte taken (halved for 8 channels).
KALVOR_WIDE inline __m256i stereo_entries(__m256i samples, __m256i scale, __m128i high_shift) {
  const __m256i product = _mm256_mullo_epi16(samples, scale);
  const __m256i negative = _mm256_srai_epi16(product, 15);
  const __m256i low_byte = _mm256_and_si256(product, _mm256_set1_epi16(0xFF));
  const __m256i low_zero = _mm256_cmpeq_epi16(low_byte, _mm256_setzero_si256());
  const __m256i moved =
      _mm256_add_epi16(product, _mm256_and_si256(_mm256_andnot_si256(low_zero, negative), _mm256_set1_epi16(0x100)));
  return _mm256_sra_epi16(_mm256_slli_epi16(moved, 1), high_shift);
}

// How a run of picked sample bytes becomes its entries, for one row.
enum class Rule {
  Plain,    // mono, 4 channels: the product's high byte moved towards zero
  Halved,   // mono, 8 channels: that, halved
  Shifted,  // stereo (either channel count): the shift, worked in 16-bit lanes
};

struct RowRule {
  __m256i scale;       // row + 1 in every 16-bit lane
  __m128i high_shift;  // 8, or 9 halved
};

// (|s| x v) >> 8 of 32 picked bytes, 0 to 32: |s| << 8 is a byte unpacked above a zero byte
// (-128 gives 80h, 128 unsigned), so one unsigned high multiply per sixteen samples.
KALVOR_WIDE inline __m256i scaled_magnitudes(__m256i picked, __m256i scale) {
  const __m256i magnitude = _mm256_abs_epi8(picked);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, magnitude), scale);
  const __m256i high = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, magnitude), scale);
  return _mm256_packus_epi16(low, high);
}

// The entries of 32 picked bytes, in their order. Plain: trunc(s x v / 256) is the sign of s on
// m = (|s| x v) >> 8. Halved: that floored by half is m >> 1 for s >= 0 and -((m + 1) >> 1) below,
// in bytes that never reach 80h, so a 16-bit shift with each byte's top bit cleared halves them.
template <Rule rule>
KALVOR_WIDE inline __m256i entries_of(__m256i picked, const RowRule& row) {
  if constexpr (rule == Rule::Plain) {
    return _mm256_sign_epi8(scaled_magnitudes(picked, row.scale), picked);
  } else if constexpr (rule == Rule::Halved) {
    const __m256i below_zero = _mm256_cmpgt_epi8(_mm256_setzero_si256(), picked);  // -1 each
    const __m256i rounded = _mm256_sub_epi8(scaled_magnitudes(picked, row.scale), below_zero);
    const __m256i halved = _mm256_and_si256(_mm256_srli_epi16(rounded, 1), _mm256_set1_epi8(0x7F));
    return _mm256_sign_epi8(halved, picked);
  } else {
    const __m256i low = _mm256_srai_epi16(_mm256_unpacklo_epi8(picked, picked), 8);
    const __m256i high = _mm256_srai_epi16(_mm256_unpackhi_epi8(picked, picked), 8);
    return _mm256_packs_epi16(stereo_entries(low, row.scale, row.high_shift),
                              stereo_entries(high, row.scale, row.high_shift));
  }
}

// The source bytes of two runs of output samples, one per 128-bit lane, each picked from one
// 16-byte load at the run's first byte: lane L's byte n is ((p_L & FFh) + offsets_n) >> 8 bytes
// on, at most 15. `offsets_low` holds n x step for n = 0-7 in both lanes, `offsets_high` for
// n = 8-15.
KALVOR_WIDE inline __m256i pick(const uint8_t* samples, uint32_t p0, uint32_t p1, __m256i offsets_low,
                                __m256i offsets_high) {
  const __m256i fraction = _mm256_setr_m128i(_mm_set1_epi16(static_cast<int16_t>(p0 & 0xFF)),
                                             _mm_set1_epi16(static_cast<int16_t>(p1 & 0xFF)));
  const __m256i index = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(fraction, offsets_low), 8),
                                            _mm256_srli_epi16(_mm256_add_epi16(fraction, offsets_high), 8));
  const __m256i bytes = _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + (p0 >> 8))),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + (p1 >> 8))));
  return _mm256_shuffle_epi8(bytes, index);
}

// n x step for n = first to first + 7, in both lanes.
KALVOR_WIDE inline __m256i run_offsets(uint16_t step, int16_t first) {
  const __m256i n = _mm256_add_epi16(_mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7),
                                     _mm256_set1_epi16(first));
  return _mm256_mullo_epi16(_mm256_set1_epi16(static_cast<int16_t>(step)), n);
}

// The first n of sixteen words kept, the others 0.
KALVOR_WIDE inline __m256i first_words(__m256i words, uint32_t n) {
  alignas(32) static constexpr uint16_t MASKS[32] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                                     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  return _mm256_and_si256(words, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(MASKS + 16 - n)));
}

KALVOR_WIDE inline void add_words(uint16_t* at, __m256i words) {
  __m256i* out = reinterpret_cast<__m256i*>(at);
  _mm256_storeu_si256(out, _mm256_add_epi16(_mm256_loadu_si256(out), words));
}

// Up to one byte per output sample: 32 output samples a group, sixteen from each of two loads
// (16 pair words); a short last group adds 0 past the pairs asked for and loads its second run
// only where it has samples there.
template <Rule rule>
KALVOR_WIDE void add_slow(const uint8_t* samples, const RowRule& row, uint32_t p, uint16_t step, uint32_t pairs,
                          uint16_t* sum) {
  const __m256i offsets_low = run_offsets(step, 0);
  const __m256i offsets_high = run_offsets(step, 8);
  const uint32_t run = 16u * step;
  uint32_t done = 0;
  for (; done + 16 <= pairs; done += 16, p += 2 * run) {
    add_words(sum + done, entries_of<rule>(pick(samples, p, p + run, offsets_low, offsets_high), row));
  }
  if (done < pairs) {
    const uint32_t second = pairs - done > 8 ? p + run : p;
    const __m256i words = entries_of<rule>(pick(samples, p, second, offsets_low, offsets_high), row);
    add_words(sum + done, first_words(words, pairs - done));
  }
}

// Eight output samples from each of two loads, gathered from the two lanes' low halves: 8 pair
// words, then eight 0 words.
template <Rule rule>
KALVOR_WIDE inline __m256i eight_and_eight(const uint8_t* samples, const RowRule& row, uint32_t p0, uint32_t p1,
                                           __m256i offsets) {
  const __m256i entries = entries_of<rule>(pick(samples, p0, p1, offsets, offsets), row);
  return _mm256_zextsi128_si256(_mm256_castsi256_si128(_mm256_permute4x64_epi64(entries, 0b1000)));
}

// Up to COMPUTED_MAX_STEP: 16 output samples a group, eight from each of two loads.
template <Rule rule>
KALVOR_WIDE void add_fast(const uint8_t* samples, const RowRule& row, uint32_t p, uint16_t step, uint32_t pairs,
                          uint16_t* sum) {
  const __m256i offsets = run_offsets(step, 0);
  const uint32_t run = 8u * step;
  uint32_t done = 0;
  for (; done + 8 <= pairs; done += 8, p += 2 * run) {
    add_words(sum + done, eight_and_eight<rule>(samples, row, p, p + run, offsets));
  }
  if (done < pairs) {
    const uint32_t second = pairs - done > 4 ? p + run : p;
    add_words(sum + done, first_words(eight_and_eight<rule>(samples, row, p, second, offsets), pairs - done));
  }
}

template <Rule rule>
KALVOR_WIDE void add_computed(const uint8_t* samples, const VolumeFormula& formula, uint32_t p, uint16_t step,
                              uint32_t pairs, uint16_t* sum) {
  const RowRule row{_mm256_set1_epi16(formula.scale), _mm_cvtsi32_si128(formula.halved ? 9 : 8)};
  if (step <= SPAN_MAX_STEP) {
    add_slow<rule>(samples, row, p, step, pairs, sum);
  } else {
    add_fast<rule>(samples, row, p, step, pairs, sum);
  }
}

bool wide_available() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}
#endif

}  // namespace

const uint8_t* ScaledBytes::cover(const uint8_t* samples, const uint8_t* row, uint32_t first, uint32_t last,
                                  uint32_t limit) {
  if (samples != samples_ || row != row_ || first < first_ || last >= end_) {
    const uint32_t end = std::min(std::max(limit, last + 1), first + CAPACITY);
    look_up(samples + first, row, end - first, bytes_.data());
    std::fill_n(bytes_.begin() + (end - first), PADDING, uint8_t{0});
    samples_ = samples;
    row_ = row;
    first_ = first;
    end_ = end;
  }
  return bytes_.data() + (first - first_);
}

bool row_follows_formula(const uint8_t* row, int row_index, uint8_t stereo_output, uint16_t channel_count) {
  // The table of each output and channel count, built the first time one is asked about (once
  // only, whichever thread asks first): a player uses one of the four.
  using Table = std::array<uint8_t, VOLUME_ROWS * 256>;
  const auto build = [](uint8_t stereo, uint16_t channels) {
    Table built{};
    for (int r = 0; r < VOLUME_ROWS; ++r) {
      for (int b = 0; b < 256; ++b) {
        built[r * 256 + b] = static_cast<uint8_t>(volume_entry(r, static_cast<uint8_t>(b), stereo, channels));
      }
    }
    return built;
  };
  if (stereo_output > 1) return false;
  const Table* table = nullptr;
  if (stereo_output == 0 && channel_count != 8) {
    static const Table mono = build(0, 4);
    table = &mono;
  } else if (stereo_output == 0) {
    static const Table mono_halved = build(0, 8);
    table = &mono_halved;
  } else if (channel_count != 8) {
    static const Table stereo = build(1, 4);
    table = &stereo;
  } else {
    static const Table stereo_halved = build(1, 8);
    table = &stereo_halved;
  }
  return std::memcmp(row, table->data() + row_index * 256, 256) == 0;
}

void add_voice_words(ScaledBytes& scaled, const uint8_t* samples, uint32_t readable, const uint8_t* row,
                     const VolumeFormula* formula, uint32_t& position_fraction, uint16_t step, uint16_t end,
                     uint32_t pairs, uint16_t* sum) {
  const uint32_t end_fraction = position_fraction + 2 * pairs * step;
#ifdef KALVOR_MIX_SHUFFLE
  if (formula != nullptr && step <= COMPUTED_MAX_STEP && (end_fraction >> 8) + LOAD_BYTES <= readable &&
      wide_available()) {
    if (formula->stereo_shift != 0) {
      add_computed<Rule::Shifted>(samples, *formula, position_fraction, step, pairs, sum);
    } else if (formula->halved) {
      add_computed<Rule::Halved>(samples, *formula, position_fraction, step, pairs, sum);
    } else {
      add_computed<Rule::Plain>(samples, *formula, position_fraction, step, pairs, sum);
    }
    position_fraction = end_fraction;
    return;
  }
#endif
  // Few pairs, or more than one byte per sample (each output sample reads a byte of its own): a
  // lookup per sample costs less than looking the bytes up first.
  constexpr uint32_t FEW_PAIRS = 8;
  if (step > SPAN_MAX_STEP || pairs < FEW_PAIRS) {
    position_fraction = add_stepped(samples, position_fraction, step, pairs, sum, [row](uint8_t s) { return row[s]; });
    return;
  }
  // At most one byte per output sample: the looked-up bytes resampled give the entries that a
  // lookup per sample would.
  const uint32_t first = position_fraction >> 8;
  const uint32_t last = (end_fraction - step) >> 8;
  // A stretch that ends at a loop's end stops a few bytes short of it; holding those too lets
  // the loop's next round find every byte here.
  constexpr uint32_t END_REACH = 8;
  const uint8_t* entries = scaled.cover(samples, row, first, last, std::min<uint32_t>(end, last + 1 + END_REACH));
  add_stepped(entries, position_fraction & 0xFF, step, pairs, sum, [](uint8_t entry) { return entry; });
  position_fraction = end_fraction;
}

}  // namespace sound
