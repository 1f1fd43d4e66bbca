// What a device wired to a DMA channel sees of it: the channel's read transfers (memory to the
// device), one byte per request, with the controller's own counting, wrapping and masking. The
// device names only this interface; which controller sits behind it is the machine's wiring.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class DmaChannel {
 public:
  virtual ~DmaChannel() = default;
  // Up to `count` bytes for that many consecutive requests, as the channel's registers give them.
  // Fewer only when the channel is masked: then it stops at once (already masked, or masked by
  // itself at terminal count without auto-initialise). Returns the bytes moved.
  virtual size_t read(uint8_t* bytes, size_t count) = 0;
};

}  // namespace platform
