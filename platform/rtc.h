#pragma once
#include "platform/machine.h"
namespace platform {
class Rtc : public Device {
 public:
  explicit Rtc(Machine& machine);
};
}  // namespace platform
