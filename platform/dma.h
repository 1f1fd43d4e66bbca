// The first 8237 DMA controller (channels 0-3, byte transfers) and its page registers.
//
// Ports: 00h-07h address/count of channels 0-3 (even: address, odd: count, two bytes each through
// the byte flip-flop, low byte first; reads give the *current* values), 08h status (terminal
// count bits, cleared by the read), 0Ah single mask, 0Bh mode, 0Ch clear flip-flop, 0Dh master
// clear, 0Eh clear all masks, 0Fh write all masks; page registers 87h, 83h, 81h, 82h for channels
// 0, 1, 2 and 3. All channels start masked, as after power-on.
//
// The controller moves nothing by itself: the device wired to a channel takes its bytes through
// that channel's DmaChannel, as many requests at a time as it has due. The machine brings such a
// device up to date before any port access, so the controller's registers never change under
// bytes that were due earlier. The constructor maps the controller's ports; the machine attaches
// it to its clock.
#pragma once

#include <array>
#include <cstdint>

#include "platform/dma_channel.h"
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

  // The request line of channel `n` (0-3), for the device wired to it.
  DmaChannel& channel_line(int n) { return lines_[n & 3]; }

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
  // One channel's request line: what DmaChannel::read asks of the controller.
  class Line : public DmaChannel {
   public:
    Line(Dma& dma, int number) : dma_(&dma), number_(number) {}
    size_t read(uint8_t* bytes, size_t count) override;

   private:
    Dma* dma_;
    int number_;
  };

  size_t read_transfers(int channel, uint8_t* bytes, size_t count);
  size_t read_transfers_slowly(int channel, uint8_t* bytes, size_t count);  // past the plain case
  void reach_terminal_count(int channel);  // the status bit, then reload or mask
  void write_word_register(uint16_t& base, uint16_t& current, uint8_t value);

  Machine& machine_;
  std::array<Channel, CHANNELS> channels_{};
  bool flip_flop_high_ = false;
  uint8_t status_ = 0;  // bits 0-3: channel reached terminal count since the last status read
  std::array<Line, CHANNELS> lines_{Line{*this, 0}, Line{*this, 1}, Line{*this, 2}, Line{*this, 3}};
};

}  // namespace platform
