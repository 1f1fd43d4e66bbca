#include <gtest/gtest.h>

#include "platform/host/realtime_host.h"

namespace {

using platform::host::fitting_scale;

// A window of 320x240 per unit, with room left for a title bar above it.
TEST(WindowSize, AScaleTooLargeForTheDesktopComesDownToTheLargestThatFits) {
  const struct {
    int asked, usable_w, usable_h, expected;
  } cases[] = {
      {5, 1280, 1024, 4},   // 1600x1200 would put the title bar off-screen; 1280x960 fits
      {3, 1920, 1080, 3},   // fits as asked
      {4, 1920, 1040, 4},   // 1280x960 below a 40-pixel title bar: just fits
      {4, 1920, 999, 3},    // a panel takes the rest
      {16, 3840, 2160, 8},
      {2, 320, 200, 1},     // nothing fits: the smallest window all the same
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fitting_scale(c.asked, c.usable_w, c.usable_h), c.expected) << c.asked << " on " << c.usable_w << "x" << c.usable_h;
  }
}

}  // namespace
