// The BIOS keyboard service (int 16h) over the host's keys.
//
// AH = 00h (and 10h) waits for a key and returns it in AX (AL character, AH scan code); the wait
// is a HLT loop, so time runs on and interrupts are taken meanwhile. AH = 01h (and 11h) looks
// without taking: the BIOS answers in the zero flag, which the register frame does not have, so
// here carry set means "no key waiting" (ZF set) and carry clear means a key is waiting in AX
// (ZF clear); the key stays queued. AH = 02h returns shift flags: none.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/machine.h"

namespace platform {

class Keyboard {
 public:
  explicit Keyboard(Machine& machine);

  // True and the key when one is waiting (host keys are fetched into the queue first).
  bool peek(uint16_t& key);
  uint16_t wait_key();

 private:
  void service(Regs& regs);

  Machine& machine_;
  std::deque<uint16_t> queue_;
};

}  // namespace platform
