/*
 * Keeps the registers of a four-channel DMA controller and serves memory bytes to the devices
 * wired to it. Port writes set up a channel; the device then asks its Line for bytes, and
 * read_transfers either copies them at once or hands over to a loop that deals with wraps,
 * downward counting and terminal count. One flip-flop serves the address and count registers of
 * all channels, so a program must clear it before a two-byte access unless it knows which half
 * comes next.
 */
#include "platform/dma.h"

#include <algorithm>
#include <cstring>

#include "platform/arith.h"

namespace platform {

namespace {
constexpr uint16_t STATUS_PORT = 0x08;
constexpr uint16_t SINGLE_MASK_PORT = 0x0A;
constexpr uint16_t MODE_PORT = 0x0B;
constexpr uint16_t FLIP_FLOP_PORT = 0x0C;
constexpr uint16_t MASTER_CLEAR_PORT = 0x0D;
constexpr uint16_t CLEAR_MASKS_PORT = 0x0E;
constexpr uint16_t ALL_MASKS_PORT = 0x0F;
}  // namespace

Dma::Dma(Machine& machine) : machine_(machine) {
  machine_.map_ports(0x00, 0x10, this);
  for (uint16_t port : PAGE_PORTS) machine_.map_ports(port, 1, this);
}

// Current is reloaded from base after each half, so even the first byte discards a running
// transfer's progress. With base 1234h, writing 78h then 56h gives 1278h, then 5678h.
void Dma::write_word_register(uint16_t& base, uint16_t& current, uint8_t value) {
  if (flip_flop_high_) {
    base = static_cast<uint16_t>((base & 0x00FF) | (value << 8));
  } else {
    base = static_cast<uint16_t>((base & 0xFF00) | value);
  }
  current = base;
  flip_flop_high_ = !flip_flop_high_;
}

uint8_t Dma::in(uint16_t port) {
  if (port < 0x08) {
    const Channel& c = channels_[port >> 1];
    const uint16_t value = (port & 1) ? c.current_count : c.current_address;
    // The two halves are taken from the live register at separate reads, so a transfer between
    // them can give bytes of two different values.
    const uint8_t result = flip_flop_high_ ? high_byte(value) : low_byte(value);
    flip_flop_high_ = !flip_flop_high_;
    return result;
  }
  if (port == STATUS_PORT) {
    const uint8_t result = status_;
    status_ = 0;
    return result;
  }
  for (int n = 0; n < CHANNELS; ++n) {
    if (port == PAGE_PORTS[n]) return channels_[n].page;
  }
  return 0xFF;
}

void Dma::out(uint16_t port, uint8_t value) {
  if (port < 0x08) {
    Channel& c = channels_[port >> 1];
    if (port & 1) {
      write_word_register(c.base_count, c.current_count, value);
    } else {
      write_word_register(c.base_address, c.current_address, value);
    }
    return;
  }
  switch (port) {
    // Bit 2 is the new mask state: 06h masks channel 2 and 02h unmasks it.
    case SINGLE_MASK_PORT: channels_[value & 3].masked = (value & 0x04) != 0; return;
    case MODE_PORT: channels_[value & 3].mode = value; return;
    case FLIP_FLOP_PORT: flip_flop_high_ = false; return;
    // Addresses, counts, pages and modes survive a master clear.
    case MASTER_CLEAR_PORT:
      flip_flop_high_ = false;
      status_ = 0;
      for (Channel& c : channels_) c.masked = true;
      return;
    case CLEAR_MASKS_PORT:
      for (Channel& c : channels_) c.masked = false;
      return;
    case ALL_MASKS_PORT:
      for (int n = 0; n < CHANNELS; ++n) channels_[n].masked = ((value >> n) & 1) != 0;
      return;
    default: break;
  }
  for (int n = 0; n < CHANNELS; ++n) {
    if (port == PAGE_PORTS[n]) channels_[n].page = value;
  }
}

size_t Dma::Line::read(uint8_t* bytes, size_t count) { return dma_->read_transfers(number_, bytes, count); }

// The usual request: an unmasked channel counting up, with the bytes wanted inside both its
// count and its page, is one copy.
size_t Dma::read_transfers(int channel, uint8_t* bytes, size_t count) {
  Channel& c = channels_[channel & 3];
  // A count of 9 stands for ten transfers, so a request for 9 is copied here and leaves 0, while
  // one for 10 goes the slow way because it reaches terminal count.
  if (!c.masked && !c.decrement() && count <= c.current_count && count <= size_t{0x10000u} - c.current_address) {
    const uint32_t from = (static_cast<uint32_t>(c.page) << 16) | c.current_address;
    std::memcpy(bytes, machine_.at(from), count);
    c.current_address = static_cast<uint16_t>(c.current_address + count);
    c.current_count = static_cast<uint16_t>(c.current_count - count);
    return count;
  }
  return read_transfers_slowly(channel, bytes, count);
}

size_t Dma::read_transfers_slowly(int channel, uint8_t* bytes, size_t count) {
  Channel& c = channels_[channel & 3];
  size_t taken = 0;
  // The mask is tested again on each pass because terminal count may set it; with auto-initialise
  // the loop goes on from the base address, several times round if count is large enough.
  while (taken < count && !c.masked) {
    // The address counter never carries into the page register: a transfer wraps inside its
    // page. Counting up, the stretch up to terminal count and up to the end of the page is one
    // plain copy; counting down goes a byte at a time.
    const size_t to_terminal = size_t{c.current_count} + 1;
    const size_t to_page_end = size_t{0x10000u} - c.current_address;
    const size_t run = c.decrement() ? 1 : std::min({count - taken, to_terminal, to_page_end});
    const uint32_t from = (static_cast<uint32_t>(c.page) << 16) | c.current_address;
    std::memcpy(bytes + taken, machine_.at(from), run);
    c.current_address = static_cast<uint16_t>(c.decrement() ? c.current_address - 1 : c.current_address + run);
    // At terminal count this wraps to FFFFh: count 2 less a run of 3. An auto-initialised channel
    // is reloaded just below, a masked one keeps FFFFh.
    c.current_count = static_cast<uint16_t>(c.current_count - run);
    taken += run;
    if (run == to_terminal) reach_terminal_count(channel);
  }
  return taken;
}

void Dma::reach_terminal_count(int channel) {
  Channel& c = channels_[channel & 3];
  status_ = static_cast<uint8_t>(status_ | (1u << (channel & 3)));
  if (c.auto_init()) {
    c.current_address = c.base_address;
    c.current_count = c.base_count;
  } else {
    c.masked = true;
  }
}

}  // namespace platform
