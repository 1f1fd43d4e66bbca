/*
 * Answers int 16h from a queue of at most one key, which peek() fills from the host when empty and
 * only wait_key() empties.
 */
#include "platform/keyboard.h"

namespace platform {

Keyboard::Keyboard(Machine& machine) : machine_(machine) {
  machine_.set_vector(0x16, machine_.register_routine([this](Regs& regs) { service(regs); }));
}

bool Keyboard::peek(uint16_t& key) {
  if (queue_.empty()) {
    uint16_t fresh = 0;
    if (!machine_.host().poll_key(fresh)) return false;
    queue_.push_back(fresh);
  }
  key = queue_.front();
  return true;
}

uint16_t Keyboard::wait_key() {
  machine_.sti();  // the BIOS waits with interrupts enabled
  uint16_t key = 0;
  while (!peek(key)) machine_.idle();
  // peek() leaves the key at the front, so without this the next wait would return it again.
  queue_.pop_front();
  return key;
}

void Keyboard::service(Regs& regs) {
  switch (regs.ah()) {
    case 0x00:
    case 0x10:
      regs.ax = wait_key();
      return;
    case 0x01:
    case 0x11: {
      uint16_t key = 0;
      regs.carry = !peek(key);
      // With no key waiting, AX keeps the caller's value.
      if (!regs.carry) regs.ax = key;
      return;
    }
    case 0x02:
    case 0x12:
      regs.set_al(0);
      return;
    default:
      return;
  }
}

}  // namespace platform
