#pragma once
#include "platform/machine.h"
namespace platform {
class Keyboard : public Device {
 public:
  explicit Keyboard(Machine& machine);
};
}  // namespace platform
