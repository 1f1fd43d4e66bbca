#include "platform/dos.h"
namespace platform {
int Dos::exec(const ProgramImage& image, const std::function<void(Regs&)>& entry) {
  (void)image;
  Regs regs;
  try {
    entry(regs);
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  (void)machine_;
  return 0;
}
}  // namespace platform
