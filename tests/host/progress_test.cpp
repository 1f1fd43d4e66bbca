#include "platform/host/progress.h"

#include <gtest/gtest.h>

namespace {

using platform::host::Progress;

TEST(Progress, BarFillsWithTheWorkAndStopsShortOfFullUntilFinished) {
  const struct {
    double done, total;
    std::string expected;
  } cases[] = {
      {0, 180, "render [------------------------------] 0%  x"},
      {90, 180, "render [###############---------------] 50%  x"},
      {179, 180, "render [#############################-] 99%  x"},
      {400, 180, "render [#############################-] 99%  x"},  // ran past the expected length
      {12, 0, "render  x"},                                        // open-ended: no bar
  };
  for (const auto& c : cases) EXPECT_EQ(Progress::line("render", c.done, c.total, "x"), c.expected) << c.done;
  EXPECT_EQ(Progress::line("render", 5, 0, ""), "render");
}

}  // namespace
