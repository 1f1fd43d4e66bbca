#pragma once
#include "platform/machine.h"
namespace platform {
class Vga : public Device {
 public:
  explicit Vga(Machine& machine);
  uint64_t frame_number() const { return frames_; }
 private:
  uint64_t frames_ = 0;
};
}  // namespace platform
