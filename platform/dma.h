// The first 8237 DMA controller (channels 0-3, byte transfers) and its page registers.
//
// Ports: 00h-07h address/count of channels 0-3 (even: address, odd: count, two bytes each through
// the byte flip-flop, low byte first; reads give the *current* values), 08h status (terminal
// count bits, cleared by the read), 0Ah single mask, 0Bh mode, 0Ch clear flip-flop, 0Dh master
// clear, 0Eh clear all masks, 0Fh write all masks; page registers 87h, 83h, 81h, 82h for channels
// 0, 1, 2 and 3. All channels start masked, as after power-on.
//
// The controller moves nothing by itself: a device that owns a channel (the sound card) asks for
// its bytes one at a time with fetch(). The constructor maps the controller's ports; the machine attaches
// it to its clock. Before any of its registers changes, the controller brings the card up to the
// current machine time, so that the card's lazily read bytes see the registers as they were when
// each byte was due.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.h"

namespace platform {

class Dma : public Device {
 public:
  static constexpr int CHANNELS = 4;
  static constexpr std::array<uint16_t, CHANNELS> PAGE_PORTS{0x87, 0x83, 0x81, 0x82};

  explicit Dma(Machine& machine);

  Time next_sync() const override { return NEVER; }
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

  // The next byte of `channel` from emulated memory, as the device's read transfer takes it:
  // false (nothing moved) while the channel is masked. At terminal count the channel reloads
  // its base address and count when auto-initialising, or masks itself otherwise.
  bool fetch(int channel, uint8_t& byte);
  // Up to `count` bytes in one go, as that many fetch() calls would take them; stops early only
  // when the channel masks itself at terminal count. Returns the bytes taken.
  size_t fetch_block(int channel, uint8_t* bytes, size_t count);

  // Register state, for devices and tests.
  struct Channel {
    uint16_t base_address = 0;
    uint16_t base_count = 0;
    uint16_t current_address = 0;
    uint16_t current_count = 0;
    uint8_t page = 0;
    uint8_t mode = 0;
    bool masked = true;
    bool auto_init() const { return (mode & 0x10) != 0; }
    bool decrement() const { return (mode & 0x20) != 0; }
  };
  const Channel& channel(int n) const { return channels_[n & 3]; }

 private:
  void bring_card_up_to_date();
  void reach_terminal_count(int channel);  // the status bit, then reload or mask
  void write_word_register(uint16_t& base, uint16_t& current, uint8_t value);

  Machine& machine_;
  std::array<Channel, CHANNELS> channels_{};
  bool flip_flop_high_ = false;
  uint8_t status_ = 0;  // bits 0-3: channel reached terminal count since the last status read
};

}  // namespace platform
