#include "platform/bios.h"

namespace platform {

namespace {
constexpr uint16_t CONVENTIONAL_KIB = 640;

void end_of_interrupt(Machine& machine, bool slave) {
  if (slave) machine.out8(0xA0, 0x20);
  machine.out8(0x20, 0x20);
}
}  // namespace

Bios::Bios(Machine& machine) {
  iret_ = machine.register_routine([](Regs&) {});
  for (int n = 0; n < 256; ++n) machine.set_vector(static_cast<uint8_t>(n), iret_);

  // Hardware lines without a driver: acknowledge at the controllers so that a stray request
  // does not block every line of lower priority.
  for (uint8_t line = 1; line < 16; ++line) {
    if (line == 2 || line == 8) continue;  // the cascade; the clock has its own handler
    const bool slave = line >= 8;
    const uint8_t vector_number = slave ? static_cast<uint8_t>(0x70 + line - 8) : static_cast<uint8_t>(0x08 + line);
    FarPtr handler;
    if (line == 9) {
      // IRQ 9 is the PC's IRQ 2 pin: acknowledge the slave and hand over to the old vector.
      handler = machine.register_routine([&m = machine](Regs& regs) {
        m.out8(0xA0, 0x20);
        m.int86(0x0A, regs);
      });
    } else {
      handler = machine.register_routine([&m = machine, slave](Regs&) { end_of_interrupt(m, slave); });
    }
    machine.set_vector(vector_number, handler);
  }
  // IRQ 2 (int 0Ah) itself only reaches the master when the slave's line 1 came in.
  machine.set_vector(0x0A, machine.register_routine([&m = machine](Regs&) { m.out8(0x20, 0x20); }));

  // int 11h equipment list: a colour display, one diskette drive... and nothing we emulate more.
  machine.set_vector(0x11, machine.register_routine([](Regs& regs) { regs.ax = 0x0021; }));
  // int 12h conventional memory size.
  machine.set_vector(0x12, machine.register_routine([](Regs& regs) { regs.ax = CONVENTIONAL_KIB; }));

  machine.write16(linear(BDA_SEGMENT, BDA_MEMORY_KIB), CONVENTIONAL_KIB);
  machine.write16(linear(BDA_SEGMENT, BDA_CRTC_PORT), 0x3D4);
}

}  // namespace platform
