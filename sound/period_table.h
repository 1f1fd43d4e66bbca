// Amiga note periods, one row of 48 per finetune, rows laid end to end.
#pragma once

#include <array>
#include <cstdint>

namespace sound {

constexpr int PERIOD_ROWS = 16;
constexpr int PERIODS_PER_ROW = 48;
constexpr int PERIOD_COUNT = PERIOD_ROWS * PERIODS_PER_ROW;

// Row f holds finetune f: rows 0-7 are finetunes 0 to +7, rows 8-15 are -8 to -1. Entries 0-35
// are three octaves from the lowest note upwards (periods descending); entries 36-47 a fourth
// octave, each entry 24 + k halved. The rows are contiguous: the arpeggio counts on past the end
// of a row into the next.
extern const std::array<uint16_t, PERIOD_COUNT> PERIOD_TABLE;

// Entry `index` counted from the start of row `finetune`, through the contiguous table; an index
// that would run past the table's last entry reads that last entry.
uint16_t period_at(int finetune, int index);

}  // namespace sound
