/*
 * Wraps three DOS memory calls, made through software interrupt 21h with the function number in
 * AH, so that callers deal in segments and paragraphs instead of registers.
 */
#include "sound/dos_memory.h"

#include "platform/machine.h"

namespace sound {

namespace {
constexpr uint8_t DOS_SERVICES = 0x21;
constexpr uint8_t DOS_ALLOCATE = 0x48;
constexpr uint8_t DOS_FREE = 0x49;
constexpr uint8_t DOS_RESIZE = 0x4A;
}  // namespace

bool dos_allocate(uint16_t paragraphs, uint16_t& segment) {
  platform::Regs regs;
  regs.set_ah(DOS_ALLOCATE);
  regs.bx = paragraphs;
  platform::int86(DOS_SERVICES, regs);
  if (regs.carry) return true;
  segment = regs.ax;
  return false;
}

void dos_free(uint16_t& segment) {
  if (segment == 0) return;
  platform::Regs regs;
  regs.set_ah(DOS_FREE);
  regs.es = segment;
  platform::int86(DOS_SERVICES, regs);
  // A second call with the same variable stops at the test above.
  segment = 0;
}

void dos_resize(uint16_t segment, uint16_t paragraphs) {
  platform::Regs regs;
  regs.set_ah(DOS_RESIZE);
  regs.es = segment;
  regs.bx = paragraphs;
  platform::int86(DOS_SERVICES, regs);
}

}  // namespace sound
