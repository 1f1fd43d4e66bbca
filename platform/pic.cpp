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

Pic::Pic(Machine& machine) : Device(KeepsNothingLazily{}), machine_(machine) {
  master_.vector_base = 0x08;
  slave_.vector_base = 0x70;
  // As the BIOS leaves them: timer, keyboard and the cascade open, everything else masked
  // (the real-time clock's line too, until a program asks for it).
  lines_.masks = static_cast<uint16_t>(0xFF00 | static_cast<uint8_t>(~(bit(0) | bit(1) | CASCADE_BIT)));
  machine.map_ports(0x20, 2, this);
  machine.map_ports(0xA0, 2, this);
}

// Line 0 has the highest priority: the first line, from 0 up, that is in service or requesting
// decides. In service, it holds off itself and everything after it; requesting, it is taken.
int Pic::pending_line(unsigned requests, unsigned in_service) {
  const unsigned either = requests | in_service;
  const unsigned first = either & (0u - either);
  if ((first & ~in_service) == 0) return -1;  // nothing at all, or held off by a line in service
  return std::countr_zero(first);
}

int Pic::acknowledge() {
  const unsigned unmasked = lines_.requests & ~lines_.masks;
  if (lines_.in_service != 0) [[unlikely]] return acknowledge_nested(unmasked);
  // Nothing in service, as between handlers: the lowest unmasked request of each chip wins.
  const unsigned slave_requests = unmasked >> 8;
  const unsigned cascade = slave_requests != 0 ? CASCADE_BIT & ~lines_.masks : 0u;
  const unsigned master_requests = (unmasked | cascade) & 0xFFu;
  if (master_requests == 0) return -1;
  return take(std::countr_zero(master_requests), std::countr_zero(slave_requests));
}

int Pic::acknowledge_nested(unsigned unmasked) {
  const int slave_line = pending_line(chip_byte(static_cast<uint16_t>(unmasked), true), chip_byte(lines_.in_service, true));
  const unsigned cascade = slave_line >= 0 ? CASCADE_BIT & ~lines_.masks : 0u;
  const int line = pending_line((unmasked | cascade) & 0xFFu, chip_byte(lines_.in_service, false));
  if (line < 0) return -1;
  return take(line, slave_line);
}

// The master's line goes in service and its request is taken; when that is the cascade with no
// request of its own on line 2, the slave's line goes with it.
inline int Pic::take(int line, int slave_line) {
  if (line == 2 && !(lines_.requests & CASCADE_BIT)) {
    const unsigned slave_bit = 0x100u << slave_line;
    lines_.requests = static_cast<uint16_t>(lines_.requests & ~slave_bit);
    lines_.in_service = static_cast<uint16_t>(lines_.in_service | CASCADE_BIT | slave_bit);
    requests_changed();
    return slave_.vector_base + slave_line;
  }
  lines_.requests = static_cast<uint16_t>(lines_.requests & ~bit(line));
  lines_.in_service = static_cast<uint16_t>(lines_.in_service | bit(line));
  requests_changed();
  return master_.vector_base + line;
}

void Pic::write_command(bool slave, uint8_t value) {
  switch (command_word(value)) {
    case CommandWord::Icw1: {
      const Icw1 icw1{value};
      Chip& chip = slave ? slave_ : master_;
      chip.needs_icw4 = icw1.needs_icw4();
      chip.single = icw1.single();
      set_chip_byte(lines_.masks, slave, 0);
      set_chip_byte(lines_.in_service, slave, 0);
      set_chip_byte(lines_.requests, slave, 0);
      chip.read_isr = false;
      chip.init_step = 2;
      return;
    }
    case CommandWord::Ocw3: {
      const Ocw3 ocw3{value};
      if (ocw3.selects_read_register()) (slave ? slave_ : master_).read_isr = ocw3.reads_in_service();
      return;
    }
    case CommandWord::Ocw2:
      end_of_interrupt(slave, value);
      return;
  }
}

// End of interrupt. Non-specific (and its rotating form, taken as plain) clears the
// highest-priority line in service; specific names the line. The priority rotations without an
// end of interrupt change nothing here.
void Pic::end_of_interrupt(bool slave, uint8_t value) {
  const Ocw2 ocw2{value};
  if (!ocw2.end_of_interrupt()) return;
  const unsigned shift = chip_shift(slave);
  unsigned ending = 0;
  if (ocw2.specific()) {
    ending = unsigned{bit(ocw2.level())} << shift;
  } else {
    const unsigned in_service = lines_.in_service & (0xFFu << shift);
    ending = in_service & (0u - in_service);  // the lowest set bit: the highest priority
  }
  lines_.in_service = static_cast<uint16_t>(lines_.in_service & ~ending);
}

void Pic::write_data(bool slave, uint8_t value) {
  Chip& chip = slave ? slave_ : master_;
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
      set_chip_byte(lines_.masks, slave, value);
  }
}

uint8_t Pic::in(uint16_t port) {
  const bool slave = (port & 0x80) != 0;
  if (port & 1) return chip_byte(lines_.masks, slave);
  const Chip& chip = slave ? slave_ : master_;
  if (chip.read_isr) return chip_byte(lines_.in_service, slave);
  // The cascade input shows as a request on line 2 of the master.
  return slave ? chip_byte(lines_.requests, true) : static_cast<uint8_t>(chip_byte(lines_.requests, false) | slave_output());
}

void Pic::out(uint16_t port, uint8_t value) {
  const bool slave = (port & 0x80) != 0;
  if (!(port & 1) && (value & 0xF8) == NON_SPECIFIC_EOI) {
    // A non-specific end of interrupt (the machine takes the plain 20h itself; these carry a
    // level that only the specific form uses).
    lines_.end_of_interrupt(slave);
    return;
  }
  if (!(port & 1) && command_word(value) == CommandWord::Ocw2) {
    end_of_interrupt(slave, value);  // the in-service register only: no request or mask moves
    return;
  }
  if (port & 1) write_data(slave, value);
  else write_command(slave, value);
  requests_changed();  // a mask write or an initialisation
}

}  // namespace platform
