// Channel 0 read in a busy loop as (low, high) byte pairs: what a run of such reads sees, found
// from the shape of the count rather than read by read.
#include <algorithm>

#include "platform/pit.h"

namespace platform {

namespace {
// Reads one every `spacing` from `first` of a count that began at `started`: the input clocks
// each read finds passed, and the first read that finds a number of them passed.
struct ReadTimes {
  Time first;
  Time spacing;
  Time started;

  uint64_t clocks_at(uint64_t read) const { return pit_clocks_in(first + read * spacing - started); }
  uint64_t first_read_finding(uint64_t clocks) const {
    Time since = tick_time(clocks, PIT_INPUT_HZ);
    if (pit_clocks_in(since) < clocks) ++since;  // tick_time truncates: the edge is a picosecond later
    const Time at = started + since;
    return at <= first ? 0 : (at - first + spacing - 1) / spacing;
  }
};

bool has_fallen(uint16_t start, uint16_t value, uint16_t clocks) {
  return static_cast<uint16_t>(start - value) >= clocks;  // counts down, wraps
}
}  // namespace

std::optional<CounterPairRun> Pit::read_pairs_until(Time first, Time spacing, uint16_t start, uint16_t clocks,
                                                    uint64_t max_pairs) {
  if (latched_ || read_high_next_ || access_ != Access::LowHigh || spacing == 0 || max_pairs == 0) return std::nullopt;
  if (next_interrupt_ == NEVER) {
    // Waiting for its divisor: every read sees the same.
    const auto value = static_cast<uint16_t>(divisor_);
    const bool reached = has_fallen(start, value, clocks);
    return CounterPairRun{reached ? 1 : max_pairs, value, reached};
  }
  const Counting counting = this->counting();
  const ReadTimes reads{first, spacing, started_};
  uint64_t pair = 0;
  for (;;) {
    const uint64_t low_clocks = reads.clocks_at(2 * pair);
    const uint64_t high_clocks = reads.clocks_at(2 * pair + 1);
    const uint32_t low_count = counting.at(low_clocks);  // 65536 at the reload of a divisor of 0
    const uint32_t high_count = counting.at(high_clocks);
    const auto value = static_cast<uint16_t>((low_count & 0xFF) | (high_count & 0xFF00));
    const bool reached = has_fallen(start, value, clocks);
    if (reached || pair + 1 == max_pairs) {
      (void)counter_at(reads.first + (2 * pair + 1) * spacing);  // the next read finds its place as after the last one
      return CounterPairRun{pair + 1, value, reached};
    }
    uint64_t next = pair + 1;
    // Both reads of this pair fell within one reload period and one step of the high byte, so
    // it read the count of its low read. So do the pairs after it, each finding the count lower
    // by `step` a clock, until one finds it fallen far enough or one's high read comes after the
    // next step of the high byte or the next reload: none of those before it can have reached.
    const uint64_t period = low_clocks / counting.length;
    if (period == high_clocks / counting.length && (low_count >> 8) == (high_count >> 8)) {
      const uint64_t reload = (period + 1) * counting.length;
      const uint64_t high_byte_step = low_clocks + (low_count & 0xFF) / counting.step + 1;
      const uint32_t still_to_fall = clocks - static_cast<uint16_t>(start - value);
      const uint64_t fallen = low_clocks + (still_to_fall + counting.step - 1) / counting.step;
      const uint64_t low_read_fallen = reads.first_read_finding(fallen);
      const uint64_t read_past_step = reads.first_read_finding(std::min(reload, high_byte_step));
      next = std::max(next, std::min((low_read_fallen + 1) / 2, read_past_step / 2));
    }
    pair = std::min(next, max_pairs - 1);
  }
}

}  // namespace platform
