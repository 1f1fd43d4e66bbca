// The fire filter over the FrameBuffer and the 16-bit random generator of the jittering text.
#pragma once

#include <cstdint>

namespace effects {

// Every pixel becomes (below-left + below + below-right, summed in 8 bits) >> 2, neighbours
// taken linearly across row ends; the zero tail is the row under the last.
void fire_step();

// random_state = (75 * random_state + 74) mod 65537, returned.
uint16_t next_random();

}  // namespace effects
