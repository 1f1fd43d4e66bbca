// The mixer's inner loop on its own: the entries it computes from a row's rule against the same
// row looked up, for every row, every sample byte and every output and channel count.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "sound/mix_kernel.h"
#include "sound/mixer.h"

namespace {

constexpr uint16_t SPARE_MARK = 0xA55A;

struct Walk {
  uint16_t step;
  uint32_t fraction;  // the start, 8.8 in the low 24 bits
  uint32_t pairs;
};

// Every byte value in turn (twice, so that a walk of a whole pass finds bytes all the way), with
// room for the kernel's loads past the end.
std::vector<uint8_t> every_byte() {
  std::vector<uint8_t> bytes(2048 + 64);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 97 + (i >> 8));
  return bytes;
}

// Sums start from a pattern, not zero, so that an entry added twice, or one added past the pairs
// asked for, shows.
std::vector<uint16_t> marked_sums(uint32_t pairs) {
  std::vector<uint16_t> sums(pairs + sound::KERNEL_SPARE_WORDS, SPARE_MARK);
  for (uint32_t i = 0; i < pairs; ++i) sums[i] = static_cast<uint16_t>(i * 0x0101 + 0x1234);
  return sums;
}

TEST(MixKernel, ComputedEntriesAreTheRowsEntriesForEveryRowAndByte) {
  const std::vector<uint8_t> samples = every_byte();
  const auto readable = static_cast<uint32_t>(samples.size());
  // One byte per sample and slower (the grouped loads), faster up to the largest computed step,
  // short and odd counts of pairs (the short last group), fractions that carry at once.
  const Walk walks[] = {{0x100, 0, 256}, {0x100, 0x3FF, 77}, {0x80, 0x0C0, 255}, {0x37, 0x1FF, 9},
                        {0xFF, 0x001, 131}, {0x101, 0x080, 200}, {0x224, 0x2F0, 123}, {0x1C0, 0, 3}};
  for (uint8_t stereo = 0; stereo <= 1; ++stereo) {
    for (const uint16_t channels : {uint16_t{4}, uint16_t{8}}) {
      for (int r = 0; r < sound::VOLUME_ROWS; ++r) {
        std::array<uint8_t, 256> row{};
        for (int b = 0; b < 256; ++b) {
          row[b] = static_cast<uint8_t>(sound::volume_entry(r, static_cast<uint8_t>(b), stereo, channels));
        }
        ASSERT_TRUE(sound::row_follows_formula(row.data(), r, stereo, channels));
        const sound::VolumeFormula formula{static_cast<int16_t>(r + 1), stereo, channels == 8};
        for (const Walk& w : walks) {
          std::vector<uint16_t> computed = marked_sums(w.pairs), looked_up = computed;
          sound::ScaledBytes scaled_a, scaled_b;
          uint32_t computed_at = w.fraction, looked_up_at = w.fraction;
          const auto end = static_cast<uint16_t>(2048);
          sound::add_voice_words(scaled_a, samples.data(), readable, row.data(), &formula, computed_at, w.step, end,
                                 w.pairs, computed.data());
          sound::add_voice_words(scaled_b, samples.data(), readable, row.data(), nullptr, looked_up_at, w.step, end,
                                 w.pairs, looked_up.data());
          const auto where = testing::Message() << "stereo " << int{stereo} << ", " << channels << " channels, row "
                                                << r << ", step " << w.step << ", " << w.pairs << " pairs";
          ASSERT_EQ(computed, looked_up) << where;
          ASSERT_EQ(computed_at, looked_up_at) << where;
          for (uint32_t i = w.pairs; i < computed.size(); ++i) ASSERT_EQ(computed[i], SPARE_MARK) << where;
        }
      }
    }
  }
}

}  // namespace
