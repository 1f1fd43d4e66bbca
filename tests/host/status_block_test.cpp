#include "platform/host/status_block.h"

#include <gtest/gtest.h>

namespace {

using platform::host::StatusBlock;

TEST(StatusBlock, LinesAreCutByColumnsNotBytes) {
  EXPECT_EQ(StatusBlock::fit("order 12/22", 5), "order");
  EXPECT_EQ(StatusBlock::fit("short", 80), "short");
  // Three columns of a bar: three characters of two and three bytes each, none split.
  EXPECT_EQ(StatusBlock::fit("\u2588\u2588\u00B7\u00B7", 3), "\u2588\u2588\u00B7");
}

TEST(StatusBlock, ARedrawGoesBackOverThePreviousBlockAndClearsWhatIsLeft) {
  const std::string first = StatusBlock::frame({"a", "b"}, 0, 80);
  EXPECT_EQ(first, "a\x1b[K\r\nb\x1b[K\r\n\x1b[J");
  // Fewer lines than before: the rest of the old block goes too, so nothing stale stays below.
  EXPECT_EQ(StatusBlock::frame({"c"}, 2, 80), "\r\x1b[2Ac\x1b[K\r\n\x1b[J");
  // One column short of the width, so that no line wraps and moves the block.
  EXPECT_EQ(StatusBlock::frame({"abcdef"}, 0, 4), "abc\x1b[K\r\n\x1b[J");
}

}  // namespace
