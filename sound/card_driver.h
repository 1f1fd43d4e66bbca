// The card driver: DSP reset and detection, the speaker, the DSP output commands, the mixer chip
// of stereo cards, auto-initialised DMA over the ring, PIT-timed short waits and the DMA buffer.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.h"

namespace sound {

// Page register of DMA channels 0-3.
constexpr std::array<uint8_t, 4> DMA_PAGE_PORTS{0x87, 0x83, 0x81, 0x82};

constexpr uint16_t DSP_BUSY_READS = 4096;      // busy reads before a DSP byte is written anyway
constexpr uint32_t PIT_WAIT_READS = 500'000;   // counter reads before a wait unit gives up
constexpr uint16_t PIT_CLOCKS_PER_MS = 1193;

constexpr uint16_t RESET_PULSE_UNITS = 4;
constexpr uint16_t SETTLE_UNITS = 120;
constexpr uint16_t MUTE_UNITS = 240;

void dsp_write(uint8_t value);
void pit_wait(uint16_t units);
void mixer_setup();
void speaker_on();
void compute_time_constant();
void set_time_constant(uint8_t time_constant);
void dsp_start_output();
void program_dma(uint16_t segment, uint16_t offset, uint16_t length);
// The card's read offset from the last programmed ring start: the DMA current address minus
// `dma_address`, read through the flip-flop low byte first.
uint16_t dma_read_offset();

void mute_card();
// True (carry) when no DSP answered the reset.
bool reset_card();

// Entries 17 and 18-20.
void snd_mute(platform::Regs& regs);
void snd_reset_card(platform::Regs& regs);

// True (carry) when DOS refuses the block; `dma_segment` then keeps its old value.
bool alloc_dma_buffer();
void free_dma_buffer();

}  // namespace sound
