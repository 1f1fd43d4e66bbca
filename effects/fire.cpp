#include "effects/fire.h"

#include "effects/state.h"

namespace effects {

void fire_step() {
  // Ascending and in place: every target reads only offsets 319 to 321 ahead, not yet written.
  uint8_t* f = state().frame;
  for (int t = 0; t < FRAME_BYTES; ++t) {
    const uint8_t sum = static_cast<uint8_t>(f[t + 319] + f[t + 320] + f[t + 321]);
    f[t] = static_cast<uint8_t>(sum >> 2);
  }
}

uint16_t next_random() {
  // 2^16 = -1 modulo 65537: the high word of the product is subtracted from the low word, and a
  // borrow gives back the one the wrap took.
  const uint32_t p = 75u * state().random_state + 74u;
  const uint16_t low = static_cast<uint16_t>(p);
  const uint16_t high = static_cast<uint16_t>(p >> 16);
  uint16_t r = static_cast<uint16_t>(low - high);
  if (low < high) r = static_cast<uint16_t>(r + 1);
  state().random_state = r;
  return r;
}

}  // namespace effects
