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

  Time next_sync() const override { return NEVER; }
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  // Lines 0-15 as the machine numbers them (8-15 on the slave).
  void raise(uint8_t line) {
    chip_of(line).irr |= line_bit(line);
    requests_changed();
  }
  void withdraw(uint8_t line) {
    chip_of(line).irr &= static_cast<uint8_t>(~line_bit(line));
    requests_changed();
  }

  // True when some unmasked request could be taken (the machine is told of every change).
  bool may_interrupt() const { return unmasked_request_; }
  // The CPU's interrupt acknowledge: the vector of the request to take now, marking it in
  // service, or -1 when nothing may interrupt.
  int acknowledge();

  uint8_t in_service(bool slave) const { return (slave ? slave_ : master_).isr; }
  uint8_t requests(bool slave) const { return (slave ? slave_ : master_).irr; }

 private:
  struct Chip {
    uint8_t irr = 0;
    uint8_t isr = 0;
    uint8_t imr = 0xFF;
    uint8_t vector_base = 0;
    uint8_t init_step = 0;    // 0: operating; 2-4: the next initialisation word expected
    bool needs_icw4 = false;
    bool single = false;
    bool read_isr = false;    // OCW3 selects which register a read of the even port returns
  };
  Chip& chip_of(uint8_t line) { return line < 8 ? master_ : slave_; }
  static uint8_t line_bit(uint8_t line) { return static_cast<uint8_t>(1u << (line & 7)); }
  // The line this chip would present now (highest priority, unmasked, not held off), or -1.
  static int pending_line(const Chip& chip, uint8_t extra_requests);
  static void write_command(Chip& chip, uint8_t value);
  static void end_of_interrupt(Chip& chip, uint8_t ocw2);
  static void write_data(Chip& chip, uint8_t value);
  uint8_t slave_output() const { return pending_line(slave_, 0) >= 0 ? 0x04 : 0x00; }
  // Kept after every change of a request or mask register; the machine hears when it flips.
  void requests_changed() {
    const bool unmasked = (master_.irr & ~master_.imr) != 0 || (slave_.irr & ~slave_.imr) != 0;
    if (unmasked == unmasked_request_) return;
    unmasked_request_ = unmasked;
    machine_.set_interrupt_pending(unmasked);
  }

  Machine& machine_;
  Chip master_;
  Chip slave_;
  bool unmasked_request_ = false;
};

}  // namespace platform
