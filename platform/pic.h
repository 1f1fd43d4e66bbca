// The two 8259 interrupt controllers of an AT: master at 20h/21h (IRQ 0-7, vectors 08h-0Fh),
// slave at A0h/A1h (IRQ 8-15, vectors 70h-77h) cascaded on the master's line 2.
//
// Requests are edge-latched: a device's rising edge sets the request bit, which stays until the
// CPU takes the interrupt (or the device withdraws it before that). Priorities are fixed, line 0
// highest; a line in service holds off itself and every line of lower priority until its
// end-of-interrupt, and while any slave line is in service the master's line 2 holds off the
// whole slave (no special fully nested mode, as the PC BIOS programs it).
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace platform {

class Pic : public Device {
 public:
  explicit Pic(Machine& machine);

  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  // True when some unmasked request could be taken (the machine is told of every change).
  bool may_interrupt() const { return lines_.unmasked_request(); }
  // The CPU's interrupt acknowledge: the vector of the request to take now, marking it in
  // service, or -1 when nothing may interrupt.
  int acknowledge();

  uint8_t in_service(bool slave) const { return chip_byte(lines_.in_service, slave); }
  uint8_t requests(bool slave) const { return chip_byte(lines_.requests, slave); }

 private:
  friend class Machine;  // raises and withdraws lines and ends interrupts in lines_ itself
  // The request, in-service and mask registers of both chips are kept as one word each, the
  // master in the low byte and the slave in the high byte, so that a request or a mask change
  // needs no choice of chip and the machine's "anything unmasked" is one test.
  struct Chip {
    uint8_t vector_base = 0;
    uint8_t init_step = 0;    // 0: operating; 2-4: the next initialisation word expected
    bool needs_icw4 = false;
    bool single = false;
    bool read_isr = false;    // OCW3 selects which register a read of the even port returns
  };
  static unsigned chip_shift(bool slave) { return slave ? 8u : 0u; }
  static uint8_t chip_byte(uint16_t word, bool slave) { return static_cast<uint8_t>(word >> chip_shift(slave)); }
  static void set_chip_byte(uint16_t& word, bool slave, uint8_t value) {
    const unsigned shift = chip_shift(slave);
    word = static_cast<uint16_t>((word & ~(0xFFu << shift)) | (unsigned{value} << shift));
  }
  // The line a chip with these (unmasked) requests and in-service bits would present now
  // (highest priority, not held off), or -1.
  static int pending_line(unsigned requests, unsigned in_service);
  [[gnu::noinline]] int acknowledge_nested(unsigned unmasked);  // acknowledge() with a line in service
  int take(int line, int slave_line);  // acknowledge() of the line found
  int slave_pending_line() const {
    return pending_line(chip_byte(lines_.requests & ~lines_.masks, true), chip_byte(lines_.in_service, true));
  }
  void write_command(bool slave, uint8_t value);
  void end_of_interrupt(bool slave, uint8_t ocw2);
  void write_data(bool slave, uint8_t value);
  uint8_t slave_output() const { return slave_pending_line() >= 0 ? 0x04 : 0x00; }
  // Told to the machine after every change of a request or mask register.
  void requests_changed() { machine_.set_interrupt_pending(lines_.unmasked_request()); }

  Machine& machine_;
  Chip master_;
  Chip slave_;
  InterruptLines lines_;  // request, mask and in-service registers
};

}  // namespace platform
