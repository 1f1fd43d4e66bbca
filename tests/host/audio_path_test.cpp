#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/host/audio_queue.h"
#include "platform/host/drift_clock.h"

namespace {

using namespace platform::host;
using platform::PS_PER_SECOND;

TEST(AudioQueue, KeepsOrderAcrossTheWrapAndDropsWhatDoesNotFit) {
  AudioQueue q(10);
  std::vector<uint8_t> in(25);
  std::iota(in.begin(), in.end(), 1);
  std::vector<uint8_t> out;
  uint8_t buf[16];
  EXPECT_EQ(q.push(in.data(), 7), 7u);
  EXPECT_EQ(q.pop(buf, 4), 4u);
  out.insert(out.end(), buf, buf + 4);
  EXPECT_EQ(q.push(in.data() + 7, 8), 7u);  // 3 + 8 > 10: one byte does not fit
  EXPECT_EQ(q.size(), 10u);
  EXPECT_EQ(q.push(in.data() + 15, 5), 0u);
  EXPECT_EQ(q.pop(buf, 16), 10u);
  out.insert(out.end(), buf, buf + 10);
  EXPECT_EQ(q.pop(buf, 1), 0u);
  const std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  EXPECT_EQ(out, expected);
}

TEST(DriftClock, RateFollowsTheQueueWithinHalfAPercent) {
  const std::pair<double, double> cases[] = {
      {0.022, 1.0},      // at the target: true time
      {0.011, 1.0025},   // half empty: faster, so the card makes more
      {0.0, 1.005},      // empty: as fast as allowed
      {0.033, 0.9975},   // half again too full: slower
      {1.0, 0.995},      // far too full: as slow as allowed
  };
  for (auto [level, rate] : cases) EXPECT_NEAR(DriftClock::rate_for(level, 0.022), rate, 1e-9) << level;
  DriftClock c;
  c.set_rate(1.5);
  EXPECT_DOUBLE_EQ(c.rate(), 1.005);
}

TEST(DriftClock, MachineTimeRunsAtTheRateAndSleepsLandOnIt) {
  DriftClock c;
  c.reset(1'000'000'000, 5 * PS_PER_SECOND);
  EXPECT_EQ(c.at(1'000'000'000), 5 * PS_PER_SECOND);
  EXPECT_EQ(c.at(2'000'000'000), 6 * PS_PER_SECOND);
  c.set_rate(1.005);
  EXPECT_NEAR(static_cast<double>(c.at(3'000'000'000)), 7.005 * PS_PER_SECOND, 1e3);
  EXPECT_EQ(c.at(2'500'000'000), c.at(3'000'000'000));  // a host clock read out of order does not turn it back
  const platform::Time wake_at = c.at(3'000'000'000) + PS_PER_SECOND / 100;
  const int64_t wake = c.host_ns_when(wake_at);
  EXPECT_NEAR(static_cast<double>(wake - 3'000'000'000), 1e7 / 1.005, 2);
  EXPECT_GE(c.at(wake + 1), wake_at);
  EXPECT_EQ(c.host_ns_when(0), wake + 1);  // a time already passed: at once
  // Held for a second of host time, the machine goes on from where it stood.
  const platform::Time held = c.hold(wake + 1'000'000'001);
  EXPECT_EQ(held, c.at(wake + 1));
  EXPECT_NEAR(static_cast<double>(c.at(wake + 1'010'000'001) - held), 0.01005 * PS_PER_SECOND, 1e3);
}

}  // namespace
