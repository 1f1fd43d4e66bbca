// The fire filter's wrapping sum and linear neighbours, and the random generator's sequence.
#include <gtest/gtest.h>

#include <vector>

#include "effects/fire.h"
#include "effects/state.h"
#include "plain_buffers.h"

namespace {

using effects::state;

// Drives the fire filter and its random generator and compares them with plain arithmetic. Each
// target pixel t takes the old pixels t + 319, t + 320 and t + 321, adds them in 8 bits and shifts
// the sum right by two. Neighbours are found by linear offset, so they cross from one row's end to
// the next row's start. The generator keeps its only state in random_state, which the tests set
// directly.
class Fire : public PlainBuffers {};

TEST_F(Fire, TableOfPixelsAfterOnePass) {
  struct Pixel {
    int x, y;
    uint8_t value;
  };
  struct Case {
    const char* name;
    std::vector<Pixel> before, after;  // after: every pixel not listed is 0
  };
  // In the wrapping case the pixel at 50,99 sums 100 + 100 + 100 = 300, which wraps to 44 and
  // gives 11, while 49,99 sums 200 and gives 50.
  const std::vector<Case> cases = {
      {"all zeros stay zeros", {}, {}},
      {"one pixel rises and spreads", {{50, 100, 100}}, {{49, 99, 25}, {50, 99, 25}, {51, 99, 25}}},
      {"the 8-bit sum wraps",
       {{49, 100, 100}, {50, 100, 100}, {51, 100, 100}},
       {{48, 99, 25}, {49, 99, 50}, {50, 99, 11}, {51, 99, 50}, {52, 99, 25}}},
      {"column 0 is the right neighbour of column 319 above",
       {{0, 10, 200}},
       {{319, 8, 50}, {0, 9, 50}, {1, 9, 50}}},
      {"the last pixel reaches column 0 of the last row",
       {{319, 199, 200}},
       {{318, 198, 50}, {319, 198, 50}, {0, 199, 50}}},
  };
  for (const Case& c : cases) {
    SetUp();
    for (const Pixel& p : c.before) frame_at(p.x, p.y) = p.value;
    effects::fire_step();
    std::vector<uint8_t> expected(65536, 0);
    for (const Pixel& p : c.after) expected[p.y * 320 + p.x] = p.value;
    for (int i = 0; i < 65536; ++i)
      ASSERT_EQ(frame[i], expected[i]) << c.name << ": pixel " << i % 320 << "," << i / 320;
  }
}

TEST_F(Fire, InPlaceEqualsAPassOverACopy) {
  for (int i = 0; i < 64000; ++i) frame[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
  // The last target, 63999, reads up to 64320, so the copy must hold the bytes past the picture
  // too. All sources lie after their target, so an ascending pass never reads a pixel it has
  // already replaced.
  const std::vector<uint8_t> old = frame;
  effects::fire_step();
  for (int t = 0; t < 64000; ++t) {
    const uint8_t sum = static_cast<uint8_t>(old[t + 319] + old[t + 320] + old[t + 321]);
    ASSERT_EQ(frame[t], sum >> 2) << t;
  }
}

TEST(NextRandom, SequenceAndFullPeriod) {
  effects::reset_state();
  for (int expected : {74, 5624, 28652, 51790, 17641})
    EXPECT_EQ(effects::next_random(), expected);

  // The 16-bit shortcut agrees with (75 x + 74) mod 65537 for every state.
  for (uint32_t x = 0; x < 65536; ++x) {
    state().random_state = static_cast<uint16_t>(x);
    // The remainder is never 65536: that would need 75 (x + 1) to be a multiple of the prime
    // 65537, so the result fits 16 bits.
    ASSERT_EQ(effects::next_random(), (75 * x + 74) % 65537) << x;
  }
  // And the sequence runs through all 65536 values before it comes back to 0.
  state().random_state = 0;
  std::vector<bool> seen(65536, false);
  for (int i = 0; i < 65536; ++i) {
    const uint16_t r = effects::next_random();
    ASSERT_FALSE(seen[r]) << "repeated after " << i;
    seen[r] = true;
  }
  EXPECT_EQ(state().random_state, 0);
}

}  // namespace
