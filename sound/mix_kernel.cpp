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

// Above one byte per sample every output sample reads a byte of its own: two lookups each.
void add_direct(const uint8_t* samples, const uint8_t* row, uint32_t& position_fraction, uint16_t step,
                uint32_t pairs, uint16_t* sum) {
  uint32_t p = position_fraction;
  for (uint32_t i = 0; i < pairs; ++i) {
    const uint8_t s1 = samples[p >> 8];
    p += step;
    const uint8_t s2 = samples[p >> 8];
    p += step;
    sum[i] = static_cast<uint16_t>(sum[i] + pair_word(row[s1], row[s2]));
  }
  position_fraction = p;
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

// Output sample n of a stretch is scaled[(start + n x step) >> 8].
void add_from_scaled(const uint8_t* scaled, uint32_t start, uint16_t step, uint32_t pairs, uint16_t* sum) {
  uint32_t p = start;
  for (uint32_t i = 0; i < pairs; ++i) {
    const uint8_t e1 = scaled[p >> 8];
    p += step;
    const uint8_t e2 = scaled[p >> 8];
    p += step;
    sum[i] = static_cast<uint16_t>(sum[i] + pair_word(e1, e2));
  }
}

#ifdef KALVOR_MIX_SHUFFLE
// The entries of eight samples (signed 16-bit lanes) by the VolumeTable's rule: scaled, moved
// one step towards zero where negative with a non-zero low byte, shifted for stereo, and the high
// byte taken (halved for 8 channels). Without the stereo shift the move and the high byte are
// one addition of 255 to the negative products before the arithmetic shift.
template <bool stereo>
__attribute__((target("ssse3"))) inline __m128i volume_entries(__m128i samples, __m128i scale, __m128i high_shift) {
  const __m128i product = _mm_mullo_epi16(samples, scale);
  const __m128i negative = _mm_srai_epi16(product, 15);
  if constexpr (!stereo) {
    return _mm_sra_epi16(_mm_add_epi16(product, _mm_and_si128(negative, _mm_set1_epi16(0xFF))), high_shift);
  } else {
    const __m128i low_zero = _mm_cmpeq_epi16(_mm_and_si128(product, _mm_set1_epi16(0xFF)), _mm_setzero_si128());
    const __m128i moved =
        _mm_add_epi16(product, _mm_and_si128(_mm_andnot_si128(low_zero, negative), _mm_set1_epi16(0x100)));
    return _mm_sra_epi16(_mm_slli_epi16(moved, 1), high_shift);
  }
}

// The source bytes of a group of output samples picked from one 16-byte load of the samples at
// the group's first byte: indices (fraction + n x step) >> 8, at most 15 within the group.
__attribute__((target("ssse3"))) inline __m128i pick(const uint8_t* samples, uint32_t p, __m128i steps_low,
                                                     __m128i steps_high) {
  const __m128i fraction = _mm_set1_epi16(static_cast<int16_t>(p & 0xFF));
  const __m128i index = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(fraction, steps_low), 8),
                                         _mm_srli_epi16(_mm_add_epi16(fraction, steps_high), 8));
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + (p >> 8))), index);
}

// The pair words of sixteen output samples from p on (a step of at most one byte per sample).
template <bool stereo>
__attribute__((target("ssse3"))) inline __m128i sixteen_samples(const uint8_t* samples, uint32_t p, __m128i steps_low,
                                                                __m128i steps_high, __m128i scale, __m128i high_shift) {
  const __m128i picked = pick(samples, p, steps_low, steps_high);
  const __m128i low = volume_entries<stereo>(_mm_srai_epi16(_mm_unpacklo_epi8(picked, picked), 8), scale, high_shift);
  const __m128i high = volume_entries<stereo>(_mm_srai_epi16(_mm_unpackhi_epi8(picked, picked), 8), scale, high_shift);
  return _mm_packs_epi16(low, high);
}

// The pair words of eight output samples from p on, then four 0 words (a step up to
// COMPUTED_MAX_STEP).
template <bool stereo>
__attribute__((target("ssse3"))) inline __m128i eight_samples(const uint8_t* samples, uint32_t p, __m128i steps_low,
                                                             __m128i scale, __m128i high_shift) {
  const __m128i picked = pick(samples, p, steps_low, steps_low);
  const __m128i low = volume_entries<stereo>(_mm_srai_epi16(_mm_unpacklo_epi8(picked, picked), 8), scale, high_shift);
  return _mm_packs_epi16(low, _mm_setzero_si128());
}

__attribute__((target("ssse3"))) inline void add_words(uint16_t* at, __m128i words) {
  __m128i* out = reinterpret_cast<__m128i*>(at);
  _mm_storeu_si128(out, _mm_add_epi16(_mm_loadu_si128(out), words));
}

// The first n of eight words kept, the others 0.
__attribute__((target("ssse3"))) inline __m128i first_words(__m128i words, uint32_t n) {
  alignas(16) static constexpr uint16_t MASKS[16] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  return _mm_and_si128(words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(MASKS + 8 - n)));
}

// Output samples in groups, the entries computed from the sample bytes: sixteen per group up to
// one byte per sample, eight up to COMPUTED_MAX_STEP; a short last group adds 0 past the pairs
// asked for.
template <bool stereo>
__attribute__((target("ssse3"))) void add_computed_shuffled(const uint8_t* samples, const VolumeFormula& formula,
                                                            uint32_t p, uint16_t step, uint32_t pairs, uint16_t* sum) {
  const __m128i steps = _mm_set1_epi16(static_cast<int16_t>(step));
  const __m128i steps_low = _mm_mullo_epi16(steps, _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
  const __m128i steps_high = _mm_mullo_epi16(steps, _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15));
  const __m128i scale = _mm_set1_epi16(formula.scale);
  const __m128i high_shift = _mm_cvtsi32_si128(formula.halved ? 9 : 8);
  uint32_t done = 0;
  if (step <= SPAN_MAX_STEP) {
    for (; done + 8 <= pairs; done += 8, p += 16u * step) {
      add_words(sum + done, sixteen_samples<stereo>(samples, p, steps_low, steps_high, scale, high_shift));
    }
    if (done < pairs) {
      const __m128i words = sixteen_samples<stereo>(samples, p, steps_low, steps_high, scale, high_shift);
      add_words(sum + done, first_words(words, pairs - done));
    }
  } else {
    for (; done + 4 <= pairs; done += 4, p += 8u * step) {
      add_words(sum + done, eight_samples<stereo>(samples, p, steps_low, scale, high_shift));
    }
    if (done < pairs) add_words(sum + done, first_words(eight_samples<stereo>(samples, p, steps_low, scale, high_shift), pairs - done));
  }
}

bool shuffle_available() {
  static const bool available = __builtin_cpu_supports("ssse3");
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
  // The tables of the two outputs and the two channel counts, built once (and once only, whichever
  // thread asks first).
  using Table = std::array<uint8_t, VOLUME_ROWS * 256>;
  static const std::array<Table, 4> tables = [] {
    std::array<Table, 4> built{};
    for (int config = 0; config < 4; ++config) {
      for (int r = 0; r < VOLUME_ROWS; ++r) {
        for (int b = 0; b < 256; ++b) {
          built[config][r * 256 + b] = static_cast<uint8_t>(
              volume_entry(r, static_cast<uint8_t>(b), static_cast<uint8_t>(config / 2), config % 2 == 1 ? 8 : 4));
        }
      }
    }
    return built;
  }();
  if (stereo_output > 1) return false;
  const int config = stereo_output * 2 + (channel_count == 8 ? 1 : 0);
  return std::memcmp(row, tables[config].data() + row_index * 256, 256) == 0;
}

void add_voice_words(ScaledBytes& scaled, const uint8_t* samples, uint32_t readable, const uint8_t* row,
                     const VolumeFormula* formula, uint32_t& position_fraction, uint16_t step, uint16_t end,
                     uint32_t pairs, uint16_t* sum) {
  const uint32_t end_fraction = position_fraction + 2 * pairs * step;
#ifdef KALVOR_MIX_SHUFFLE
  if (formula != nullptr && step <= COMPUTED_MAX_STEP && (end_fraction >> 8) + LOAD_BYTES <= readable &&
      shuffle_available()) {
    if (formula->stereo_shift != 0) {
      add_computed_shuffled<true>(samples, *formula, position_fraction, step, pairs, sum);
    } else {
      add_computed_shuffled<false>(samples, *formula, position_fraction, step, pairs, sum);
    }
    position_fraction = end_fraction;
    return;
  }
#endif
  // Few pairs, or more than one byte per sample: a lookup per sample costs less than
  // looking the bytes up first.
  constexpr uint32_t FEW_PAIRS = 8;
  if (step > SPAN_MAX_STEP || pairs < FEW_PAIRS) {
    add_direct(samples, row, position_fraction, step, pairs, sum);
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
  add_from_scaled(entries, position_fraction & 0xFF, step, pairs, sum);
  position_fraction = end_fraction;
}

}  // namespace sound
