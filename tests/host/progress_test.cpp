#include "platform/host/progress.h"

#include <gtest/gtest.h>

namespace {

using platform::host::Progress;

TEST(Progress, BarFillsWithTheWorkAndStopsShortOfFullUntilFinished) {
  const struct {
    double done, total, spent;
    std::string expected;
  } cases[] = {
      {0, 180, 0, "render [------------------------------] 0%  x"},
      {90, 180, 0, "render [###############---------------] 50%  x"},
      {179, 180, 0, "render [#############################-] 99%  x"},
      {400, 180, 0, "render [#############################-] 99%  x"},  // ran past the expected length
      {12, 0, 0, "render  x"},                                        // open-ended: no bar
      {45, 180, 10, "render [#######-----------------------] 25%  x, about 30 s left"},
      {18, 180, 20, "render [###---------------------------] 10%  x, about 3 min 00 s left"},
      {12, 0, 20, "render  x"},                                       // no estimate without a total
  };
  for (const auto& c : cases) EXPECT_EQ(Progress::line("render", c.done, c.total, "x", c.spent), c.expected) << c.done;
  EXPECT_EQ(Progress::line("render", 5, 0, ""), "render");
}

// Where there is no terminal the line is plain text for a log: no bar, no control characters.
TEST(Progress, TheLogLineSaysPercentDetailAndTimeLeft) {
  const struct {
    double done, total, spent;
    std::string expected;
  } cases[] = {
      {60, 180, 12, "intro: rendering 33%, frame 4200, about 24 s left"},
      {0, 180, 5, "intro: rendering 0%, frame 4200"},
      {30, 0, 12, "intro: rendering, frame 4200"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Progress::log_line("intro: rendering", c.done, c.total, "frame 4200", c.spent), c.expected) << c.done;
  }
}

}  // namespace
