#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "sound/period_table.h"

namespace sound {
namespace {

constexpr uint16_t ROW0[PERIODS_PER_ROW] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                            428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                            214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
                                            107, 101, 95,  90,  85,  80,  75,  71,  67,  63,  60,  56};

uint16_t entry(int row, int i) { return PERIOD_TABLE[static_cast<size_t>(row * PERIODS_PER_ROW + i)]; }

// Each rule the table's rows are made by, checked on every entry of every row it covers: row 0
// as published, finetune -8 as row 0 one semitone lower (at every entry, so a single wrong
// period is caught even where it would pass for the tuning), strictly descending rows, the fourth
// octave as the third halved, and every published entry within one and a half of the tempered
// period for its finetune (eighths of a semitone).
TEST(PeriodTable, EveryRowFollowsItsRules) {
  struct Rule {
    const char* name;
    int first_row, last_row, first_entry;
    std::function<bool(int row, int i)> holds;
  };
  const Rule rules[] = {
      {"row 0 as published", 0, 0, 0, [](int, int i) { return entry(0, i) == ROW0[i]; }},
      {"row 8 begins at 907", 8, 8, 0, [](int, int) { return entry(8, 0) == 907; }},
      {"row 8 is row 0 one semitone lower", 8, 8, 1, [](int, int i) { return entry(8, i) == ROW0[i - 1]; }},
      {"rows descend strictly", 0, PERIOD_ROWS - 1, 1, [](int row, int i) { return entry(row, i) < entry(row, i - 1); }},
      {"the fourth octave is the third halved", 0, PERIOD_ROWS - 1, 0,
       [](int row, int i) { return i < 36 || entry(row, i) == entry(row, i - 12) / 2; }},
      {"published entries follow the tuning", 0, PERIOD_ROWS - 1, 0,
       [](int row, int i) {
         const int finetune = row < 8 ? row : row - 16;
         return i >= 36 || std::abs(entry(row, i) - 856.0 * std::pow(2.0, -(i * 8 + finetune) / 96.0)) <= 1.5;
       }},
  };
  for (const Rule& rule : rules) {
    for (int row = rule.first_row; row <= rule.last_row; ++row) {
      for (int i = rule.first_entry; i < PERIODS_PER_ROW; ++i) {
        EXPECT_TRUE(rule.holds(row, i)) << rule.name << ": row " << row << ", entry " << i << " is " << entry(row, i);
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
