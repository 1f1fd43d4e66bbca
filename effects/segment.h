// Block moves into a 64 KiB segment at a 16-bit offset: a row that runs past the segment's end
// continues at its start, as a real-mode string move with a wrapping DI would.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace effects {

inline void copy_to_segment(uint8_t* segment, uint16_t offset, const uint8_t* source,
                            uint32_t count) {
  const uint32_t first = std::min<uint32_t>(count, 0x10000u - offset);
  std::memcpy(segment + offset, source, first);
  std::memcpy(segment, source + first, count - first);
}

}  // namespace effects
