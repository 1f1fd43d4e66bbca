/*
 * Checks the generated chime in two ways: as raw signed bytes, for length, quiet ends and peak
 * level, and by its frequency content. The second way measures single frequencies over the whole
 * sample and compares them only as ratios, so overall loudness does not decide the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/effectsample/chime.h"

namespace {

// Strength of one frequency in the sample (a single DFT bin, normalised by length).
double strength(const std::vector<int8_t>& bytes, double hz) {
  // Summing against both cosine and sine makes the result independent of the tone's phase. The
  // bytes must not be empty, since the sum is divided by their count.
  double re = 0, im = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const double angle = 2 * 3.14159265358979323846 * hz * static_cast<double>(i) / effectsample::PLAYBACK_RATE;
    re += bytes[i] * std::cos(angle);
    im += bytes[i] * std::sin(angle);
  }
  return std::hypot(re, im) / static_cast<double>(bytes.size());
}

TEST(EffectSample, FitsTheEffectLoaderAndStartsAndEndsSilent) {
  const auto bytes = effectsample::make_chime();
  EXPECT_EQ(bytes.size() % 2, 0u) << "the loader drops an odd last byte";
  EXPECT_LT(bytes.size(), 65536u) << "the loader takes the length modulo 64 KiB";
  EXPECT_GT(bytes.size(), 4000u);
  EXPECT_LE(std::abs(bytes.front()), 2);
  EXPECT_LE(std::abs(bytes.back()), 2);
  const auto [low, high] = std::minmax_element(bytes.begin(), bytes.end());
  // Unary plus promotes to int as the minus does, so std::max sees one type.
  EXPECT_GE(std::max(-*low, +*high), 100) << "loud enough over the music";
  EXPECT_GT(*low, -128);
}

TEST(EffectSample, SoundsTheMusicsKeyAMinor) {
  const auto bytes = effectsample::make_chime();
  const double a = strength(bytes, 880.0), c = strength(bytes, 1046.5), e = strength(bytes, 1318.5);
  // Off the triad: B flat, C sharp (the major third), D sharp.
  for (double off : {932.3, 1108.7, 1244.5}) {
    EXPECT_GT(a, 4 * strength(bytes, off)) << off;
    EXPECT_GT(c, 2 * strength(bytes, off)) << off;
    EXPECT_GT(e, 2 * strength(bytes, off)) << off;
  }
}

}  // namespace
