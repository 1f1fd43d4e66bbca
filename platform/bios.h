#pragma once
#include "platform/machine.h"
namespace platform {
class Bios {
 public:
  explicit Bios(Machine& machine);
};
}  // namespace platform
