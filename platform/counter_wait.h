// A busy wait on a down-counter read as two bytes, answered in one call.
//
// A program times a short wait by reading the timer's channel 0 counter, low byte then high
// byte, until enough clocks have passed since a first reading. Read one by one, a millisecond
// of that is some five hundred port accesses. read_counter_until() does what the loop of reads
// does, exactly: the same values at the same machine times, any interrupt taken at the read it
// comes at, and the machine and the timer left as the reads leave them. While nothing else can
// happen (no device event, no catching up, no interrupt that could be taken) the timer works
// out what the reads see and the clock moves past the last of them; across anything that can
// happen, and for any other port, the reads are made one by one.
#pragma once

#include <cstdint>

namespace platform {

struct CounterWait {
  uint32_t pairs = 0;  // pairs read, the last included
  uint16_t value = 0;  // the last pair: first read | second read << 8 (0 when none was read)
};

// What this loop on the current machine does, and what it came to:
//   for (pairs = 0; pairs < max_pairs; ++pairs) {
//     value = in8(port) | in8(port) << 8;
//     if (uint16_t(start - value) >= clocks) break;
//   }
CounterWait read_counter_until(uint16_t port, uint16_t start, uint16_t clocks, uint32_t max_pairs);

}  // namespace platform
