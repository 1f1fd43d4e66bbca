#include "platform/counter_wait.h"

#include <algorithm>

#include "platform/machine.h"
#include "platform/pit.h"

namespace platform {

namespace {
constexpr Time PAIR_COST = 2 * PORT_ACCESS_COST;

// Pairs whose reads are all paid before the quiet horizon.
uint64_t quiet_pairs(const Machine& m) {
  const Time horizon = m.quiet_horizon();
  return horizon > m.now() ? (horizon - m.now() - 1) / PAIR_COST : 0;
}

uint16_t read_pair(uint16_t port) {
  const uint8_t low = in8(port);
  const uint8_t high = in8(port);
  return static_cast<uint16_t>(low | (high << 8));
}
}  // namespace

CounterWait read_counter_until(uint16_t port, uint16_t start, uint16_t clocks, uint32_t max_pairs) {
  Machine& m = machine();
  CounterWait wait;
  while (wait.pairs < max_pairs) {
    const uint64_t quiet = port == PIT_COUNTER0_PORT ? std::min<uint64_t>(quiet_pairs(m), max_pairs - wait.pairs) : 0;
    if (quiet > 0) {
      if (const auto run = m.pit().read_pairs_until(m.now(), PORT_ACCESS_COST, start, clocks, quiet)) {
        m.quiet_reads(port, 2 * run->pairs, static_cast<uint8_t>(run->value >> 8));
        wait.pairs += static_cast<uint32_t>(run->pairs);
        wait.value = run->value;
        if (run->reached) return wait;
        continue;
      }
    }
    // Something may happen within the next pair, or the timer would not answer plain pairs.
    wait.value = read_pair(port);
    ++wait.pairs;
    if (static_cast<uint16_t>(start - wait.value) >= clocks) return wait;
  }
  return wait;
}

}  // namespace platform
