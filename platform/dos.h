#pragma once
#include "platform/machine.h"
namespace platform {
class Dos {
 public:
  explicit Dos(Machine& machine) : machine_(machine) {}
  int exec(const ProgramImage& image, const std::function<void(Regs&)>& entry);
 private:
  Machine& machine_;
};
}  // namespace platform
