#pragma once
#include "platform/machine.h"
namespace platform {
class Pit : public Device {
 public:
  explicit Pit(Machine& machine);
};
}  // namespace platform
