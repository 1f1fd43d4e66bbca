#include "platform/pic.h"

#include <bit>

namespace platform {

namespace {
constexpr uint8_t CASCADE_BIT = 0x04;
constexpr uint8_t bit(int line) { return static_cast<uint8_t>(1u << line); }

// What a byte written to the even (command) port is: bit 4 set starts an initialisation (ICW1);
// otherwise bit 3 tells an OCW3 (register select) from an OCW2 (end of interrupt).
enum class CommandWord { Icw1, Ocw2, Ocw3 };
CommandWord command_word(uint8_t value) {
  if (value & 0x10) return CommandWord::Icw1;
  return (value & 0x08) ? CommandWord::Ocw3 : CommandWord::Ocw2;
}

// ICW1: bit 0 IC4 (an ICW4 follows), bit 1 SNGL (no cascade, so no ICW3). Bits 2 (call address
// interval) and 3 (level triggered) have no effect on a PC.
struct Icw1 {
  uint8_t value;
  bool needs_icw4() const { return (value & 0x01) != 0; }
  bool single() const { return (value & 0x02) != 0; }
};

// OCW2: bits 7-5 R, SL, EOI; bits 2-0 the level a specific command names.
struct Ocw2 {
  uint8_t value;
  bool end_of_interrupt() const { return (value & 0x20) != 0; }
  bool specific() const { return (value & 0x40) != 0; }
  int level() const { return value & 7; }
};

// OCW3: bit 1 RR (the read register select is valid), bit 0 RIS (in-service rather than request
// register). Poll and special mask mode (bits 2, 5, 6) are not modelled.
struct Ocw3 {
  uint8_t value;
  bool selects_read_register() const { return (value & 0x02) != 0; }
  bool reads_in_service() const { return (value & 0x01) != 0; }
};
}  // namespace

Pic::Pic(Machine& machine) : machine_(machine) {
  master_.vector_base = 0x08;
  slave_.vector_base = 0x70;
  // As the BIOS leaves them: timer, keyboard and the cascade open, everything else masked
  // (the real-time clock's line too, until a program asks for it).
  master_.imr = static_cast<uint8_t>(~(bit(0) | bit(1) | CASCADE_BIT));
  slave_.imr = 0xFF;
  machine.map_ports(0x20, 2, this);
  machine.map_ports(0xA0, 2, this);
}

// Line 0 has the highest priority: the first line, from 0 up, that is in service or requesting
// decides. In service, it holds off itself and everything after it; requesting, it is taken.
int Pic::pending_line(const Chip& chip, uint8_t extra_requests) {
  const auto requests = static_cast<uint8_t>((chip.irr | extra_requests) & ~chip.imr);
  const auto either = static_cast<uint8_t>(requests | chip.isr);
  if (either == 0) return -1;
  const int line = std::countr_zero(either);
  return (chip.isr & bit(line)) ? -1 : line;
}

int Pic::acknowledge() {
  const int slave_line = pending_line(slave_, 0);
  const int line = pending_line(master_, slave_line >= 0 ? CASCADE_BIT : 0);
  if (line < 0) return -1;
  master_.isr |= bit(line);
  if (line == 2 && !(master_.irr & CASCADE_BIT)) {
    slave_.irr &= static_cast<uint8_t>(~bit(slave_line));
    slave_.isr |= bit(slave_line);
    requests_changed();
    return slave_.vector_base + slave_line;
  }
  master_.irr &= static_cast<uint8_t>(~bit(line));
  requests_changed();
  return master_.vector_base + line;
}

void Pic::write_command(Chip& chip, uint8_t value) {
  switch (command_word(value)) {
    case CommandWord::Icw1: {
      const Icw1 icw1{value};
      chip.needs_icw4 = icw1.needs_icw4();
      chip.single = icw1.single();
      chip.imr = 0;
      chip.isr = 0;
      chip.irr = 0;
      chip.read_isr = false;
      chip.init_step = 2;
      return;
    }
    case CommandWord::Ocw3: {
      const Ocw3 ocw3{value};
      if (ocw3.selects_read_register()) chip.read_isr = ocw3.reads_in_service();
      return;
    }
    case CommandWord::Ocw2:
      end_of_interrupt(chip, value);
      return;
  }
}

// End of interrupt. Non-specific (and its rotating form, taken as plain) clears the
// highest-priority line in service; specific names the line. The priority rotations without an
// end of interrupt change nothing here.
void Pic::end_of_interrupt(Chip& chip, uint8_t value) {
  const Ocw2 ocw2{value};
  if (!ocw2.end_of_interrupt()) return;
  if (ocw2.specific()) {
    chip.isr &= static_cast<uint8_t>(~bit(ocw2.level()));
    return;
  }
  chip.isr &= static_cast<uint8_t>(chip.isr - 1);  // the lowest set bit: the highest priority
}

void Pic::write_data(Chip& chip, uint8_t value) {
  switch (chip.init_step) {
    case 2:
      chip.vector_base = value & 0xF8;
      chip.init_step = chip.single ? (chip.needs_icw4 ? 4 : 0) : 3;
      return;
    case 3:
      chip.init_step = chip.needs_icw4 ? 4 : 0;
      return;
    case 4:
      chip.init_step = 0;
      return;
    default:
      chip.imr = value;
  }
}

uint8_t Pic::in(uint16_t port) {
  Chip& chip = (port & 0x80) ? slave_ : master_;
  if (port & 1) return chip.imr;
  if (&chip == &master_) {
    // The cascade input shows as a request on line 2 of the master.
    const uint8_t irr = static_cast<uint8_t>(master_.irr | slave_output());
    return chip.read_isr ? chip.isr : irr;
  }
  return chip.read_isr ? chip.isr : chip.irr;
}

void Pic::out(uint16_t port, uint8_t value) {
  Chip& chip = (port & 0x80) ? slave_ : master_;
  if (!(port & 1) && command_word(value) == CommandWord::Ocw2) {
    end_of_interrupt(chip, value);  // the in-service register only: no request or mask moves
    return;
  }
  if (port & 1) write_data(chip, value);
  else write_command(chip, value);
  requests_changed();  // a mask write or an initialisation
}

}  // namespace platform
