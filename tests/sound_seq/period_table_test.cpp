#include <gtest/gtest.h>

#include <cmath>

#include "sound/period_table.h"

namespace sound {
namespace {

TEST(PeriodTable, RowsZeroAndEightAsPublished) {
  const uint16_t row0[48] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                             428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                             214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
                             107, 101, 95,  90,  85,  80,  75,  71,  67,  63,  60,  56};
  for (int i = 0; i < 48; ++i) EXPECT_EQ(PERIOD_TABLE[i], row0[i]) << "entry " << i;
  // Finetune -8 is finetune 0 one semitone lower.
  EXPECT_EQ(PERIOD_TABLE[8 * 48 + 0], 907);
  for (int i = 1; i < 36; ++i) {
    if (i == 17) continue;  // the published -8 row has 340 where row 0 has 339
    EXPECT_EQ(PERIOD_TABLE[8 * 48 + i], row0[i - 1]) << "entry " << i;
  }
  EXPECT_EQ(PERIOD_TABLE[8 * 48 + 17], 340);
  EXPECT_EQ(PERIOD_TABLE[8 * 48 + 47], 60);
}

// Every row descends, its fourth octave halves its third, and each entry lies within one and a
// half of the tempered period for its finetune (eighths of a semitone): a mistyped entry does not.
TEST(PeriodTable, EveryRowFollowsTheTuning) {
  for (int row = 0; row < PERIOD_ROWS; ++row) {
    const int finetune = row < 8 ? row : row - 16;
    for (int i = 0; i < PERIODS_PER_ROW; ++i) {
      const uint16_t p = PERIOD_TABLE[row * 48 + i];
      if (i > 0) {
        EXPECT_LT(p, PERIOD_TABLE[row * 48 + i - 1]) << row << "/" << i;
      }
      if (i >= 36) {
        EXPECT_EQ(p, PERIOD_TABLE[row * 48 + i - 12] / 2) << row << "/" << i;
      } else {
        const double tempered = 856.0 * std::pow(2.0, -(i * 8 + finetune) / 96.0);
        EXPECT_NEAR(p, tempered, 1.5) << row << "/" << i;
      }
    }
  }
}

TEST(PeriodTable, LookupsCountOnThroughRowsAndStayInside) {
  EXPECT_EQ(period_at(0, 48), PERIOD_TABLE[48]);   // past row 0: the first entry of row 1
  EXPECT_EQ(period_at(3, 50), PERIOD_TABLE[3 * 48 + 50]);
  EXPECT_EQ(period_at(15, 47), PERIOD_TABLE[767]);
  EXPECT_EQ(period_at(15, 62), PERIOD_TABLE[767]);  // an arpeggio shift past the table's end
}

}  // namespace
}  // namespace sound
