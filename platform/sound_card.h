// A Sound Blaster-class card: the DSP (reset, read, write, status), 8-bit DMA output and, on the
// stereo-capable card, a mixer chip.
//
// Ports, from the configured base: +4 mixer index, +5 mixer data (stereo card only; a mono card
// ignores writes and reads FFh), +6 DSP reset, +0Ah DSP read data, +0Ch DSP write (a read gives
// the busy flag in bit 7, never set: this DSP takes a byte at once), +0Eh status (bit 7: a byte
// is waiting at +0Ah; a read acknowledges the 8-bit DMA interrupt).
//
// DSP reset: 1 then 0 at +6; RESET_ANSWER_DELAY after the 0 the card offers AAh at +0Ah.
// Commands: 40h tc (time constant: a byte every 256 - tc microseconds, 1,000,000 / (256 - tc)
// bytes a second), 14h lo hi (single-cycle 8-bit output of length + 1 bytes), 48h lo hi (block
// size for high-speed output) then 91h (high-speed 8-bit output of that block), D0h (halt the
// output), D1h speaker on, D3h speaker off, E1h (version: two bytes at +0Ah). Other commands
// are taken and ignored. A reset halts the output and turns the speaker off.
//
// Output: the DSP's sample clock ticks every 256 - tc microseconds, without pause, and every
// byte goes out on a tick: byte k of a block is taken at start + k ticks, where start is the
// first tick at or after the moment the command's last byte arrived. The card raises its IRQ
// line when the block's last byte has been taken; a driver that starts the next block before
// the following tick (as an interrupt handler does) has its first byte on that tick, so the
// bytes of block after block leave exactly at the clock's rate. A new time constant takes
// effect from the clock's next tick (the running block's next byte) or, with no output
// running, restarts the clock at the command. A masked DMA channel stalls the card: the slot
// passes with nothing taken and nothing played. The bytes are read lazily: sync(now) catches
// up every byte due by `now`, each with its own exact time. The machine calls it once the next
// byte is due, before any port access (so the DMA registers a byte saw are the ones of its own
// time) and before any other device's event.
//
// What the host gets (Host::audio) is what a speaker would play: every byte taken during an
// output, as read, or 80h (silence) in its place while the speaker is off or while both mixer
// volumes (22h and 02h) are 0. Between outputs the card plays nothing and hands nothing on.
// Stereo (stereo card with mixer register 0Eh bit 1 set): the bytes alternate left, right; the
// first byte of each output block is a left byte. The host's byte rate counts both sides.
//
// The constructor maps the card's 16 ports; the machine attaches it to its clock and wires it
// to the DMA channel of the configuration.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/dma_channel.h"
#include "platform/machine.h"

namespace platform {

class SoundCard : public Device {
 public:
  static constexpr Time RESET_ANSWER_DELAY = 100 * PS_PER_US;
  static constexpr uint8_t SILENCE = 0x80;
  // Played bytes go to the host in chunks of this many (and whenever an output ends): about
  // 6 ms at the usual rates, well inside what a real-time host queues.
  static constexpr size_t AUDIO_CHUNK = 128;
  static constexpr uint8_t MIXER_OUTPUT_REGISTER = 0x0E;  // bit 1: stereo

  SoundCard(Machine& machine, const MachineConfig& config, DmaChannel& dma);

  Time next_event() const override;
  Time fire_event() override;
  void sync(Time now) override;
  Time next_sync() const override;
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  bool pollable(uint16_t port) const override;

  // State the host side and tests look at.
  uint16_t base_port() const { return base_; }
  uint8_t irq() const { return irq_; }
  uint8_t dma_channel() const { return dma_channel_; }
  bool has_mixer() const { return has_mixer_; }
  bool outputting() const { return output_running_; }
  bool speaker_on() const { return speaker_on_; }
  bool stereo() const { return has_mixer_ && (mixer_[MIXER_OUTPUT_REGISTER] & 0x02) != 0; }
  uint8_t time_constant() const { return time_constant_; }
  // Bytes a second as a WAV header or an audio device can be told it: sample frames a second,
  // 10^6 / (256 - tc) / channels, rounded to the nearest whole hertz, times the channels. The
  // clock itself keeps the exact period.
  uint32_t byte_rate() const {
    const uint32_t channels = stereo() ? 2 : 1;
    const uint32_t period_us = 256u - time_constant_;
    return (2'000'000u / (period_us * channels) + 1) / 2 * channels;
  }
  uint8_t mixer_register(uint8_t index) const { return mixer_[index]; }
  uint64_t bytes_played() const { return bytes_played_; }
  Time next_byte_time() const { return output_running_ ? next_byte_at_ : NEVER; }

 private:
  void write_command_byte(uint8_t value);
  void run_command(uint8_t command);
  void start_output(uint32_t length);
  void set_time_constant(uint8_t time_constant);
  Time next_tick() const;  // the sample clock's first tick at or after now
  void halt_output();
  void reset_dsp();
  void offer_byte(uint8_t value);
  bool audible() const;
  void flush_audio();
  Time byte_period() const { return static_cast<Time>(256u - time_constant_) * PS_PER_US; }

  Machine& machine_;
  DmaChannel& dma_;
  uint16_t base_;
  uint8_t irq_;
  uint8_t dma_channel_;
  bool has_mixer_;

  // DSP
  bool reset_high_ = false;
  std::vector<uint8_t> read_queue_;
  Time read_ready_at_ = 0;        // queued bytes show only from this time on (reset answer)
  bool answer_pending_ = false;   // the reset answer is still to appear: an event of its own
  uint8_t command_ = 0;           // command waiting for its argument bytes (0: none)
  uint8_t arguments_needed_ = 0;
  std::array<uint8_t, 2> arguments_{};
  uint8_t arguments_taken_ = 0;
  uint8_t time_constant_ = 0;     // power-on: 256 us a byte
  Time clock_origin_ = 0;         // a tick of the sample clock: it ticks every byte_period() on
  uint16_t high_speed_block_ = 0x07FF;
  bool speaker_on_ = false;

  // Output
  bool output_running_ = false;
  Time next_byte_at_ = 0;
  uint32_t bytes_left_ = 0;
  bool irq_pending_ = false;
  uint64_t bytes_played_ = 0;
  std::vector<uint8_t> audio_out_;  // room for the bytes not yet handed on; grows, never shrinks
  size_t audio_count_ = 0;          // bytes in it waiting for the host

  // Mixer chip
  uint8_t mixer_index_ = 0;
  std::array<uint8_t, 256> mixer_{};
};

}  // namespace platform
