#include "platform/pic.h"

namespace platform {

namespace {
constexpr uint8_t CASCADE_BIT = 0x04;
constexpr uint8_t bit(int line) { return static_cast<uint8_t>(1u << line); }
}  // namespace

Pic::Pic(Machine& machine) {
  master_.vector_base = 0x08;
  slave_.vector_base = 0x70;
  // As the BIOS leaves them: timer, keyboard and the cascade open, everything else masked
  // (the real-time clock's line too, until a program asks for it).
  master_.imr = static_cast<uint8_t>(~(bit(0) | bit(1) | CASCADE_BIT));
  slave_.imr = 0xFF;
  machine.map_ports(0x20, 2, this);
  machine.map_ports(0xA0, 2, this);
}

int Pic::pending_line(const Chip& chip, uint8_t extra_requests) {
  const uint8_t requests = static_cast<uint8_t>((chip.irr | extra_requests) & ~chip.imr);
  for (int line = 0; line < 8; ++line) {
    if (chip.isr & bit(line)) return -1;
    if (requests & bit(line)) return line;
  }
  return -1;
}

void Pic::raise(uint8_t line) {
  if (line < 8) master_.irr |= bit(line);
  else slave_.irr |= bit(line & 7);
}

void Pic::withdraw(uint8_t line) {
  if (line < 8) master_.irr &= static_cast<uint8_t>(~bit(line));
  else slave_.irr &= static_cast<uint8_t>(~bit(line & 7));
}

int Pic::acknowledge() {
  const int line = pending_line(master_, slave_output());
  if (line < 0) return -1;
  master_.isr |= bit(line);
  if (line == 2 && !(master_.irr & CASCADE_BIT)) {
    const int slave_line = pending_line(slave_, 0);
    slave_.irr &= static_cast<uint8_t>(~bit(slave_line));
    slave_.isr |= bit(slave_line);
    return slave_.vector_base + slave_line;
  }
  master_.irr &= static_cast<uint8_t>(~bit(line));
  return master_.vector_base + line;
}

void Pic::write_command(Chip& chip, uint8_t value) {
  if (value & 0x10) {  // ICW1: start of initialisation
    chip.needs_icw4 = (value & 0x01) != 0;
    chip.single = (value & 0x02) != 0;
    chip.imr = 0;
    chip.isr = 0;
    chip.irr = 0;
    chip.read_isr = false;
    chip.init_step = 2;
    return;
  }
  if (value & 0x08) {  // OCW3
    if (value & 0x02) chip.read_isr = (value & 0x01) != 0;
    return;
  }
  // OCW2: end of interrupt. Non-specific (and its rotating forms, taken as plain) clears the
  // highest-priority line in service; specific names the line in the low bits.
  const uint8_t command = value & 0xE0;
  if (command == 0x60 || command == 0xE0) {
    chip.isr &= static_cast<uint8_t>(~bit(value & 7));
  } else if (command == 0x20 || command == 0xA0) {
    for (int line = 0; line < 8; ++line) {
      if (chip.isr & bit(line)) {
        chip.isr &= static_cast<uint8_t>(~bit(line));
        break;
      }
    }
  }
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
  if (port & 1) write_data(chip, value);
  else write_command(chip, value);
}

}  // namespace platform
