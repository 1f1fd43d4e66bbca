/*
 * Drives a DSP sound card by port I/O, with ports and DMA channel taken from the shared settings.
 * The functions pass results to each other through state(): mixer_setup() chooses mono or stereo,
 * which compute_time_constant() and dsp_start_output() then follow, and program_dma() stores the
 * start address that dma_read_offset() subtracts. The functions that can fail return true for
 * failure, to match the carry flag.
 */
#include "sound/card_driver.h"

#include "platform/arith.h"
#include "platform/counter_wait.h"
#include "sound/dos_memory.h"
#include "sound/state.h"

namespace sound {

namespace {
constexpr uint16_t DMA_SINGLE_MASK = 0x0A;
constexpr uint16_t DMA_MODE = 0x0B;
constexpr uint16_t DMA_FLIP_FLOP = 0x0C;
constexpr uint16_t DMA_MASTER_CLEAR = 0x0D;
constexpr uint8_t DMA_MASK_BIT = 0x04;
constexpr uint8_t DMA_MODE_AUTO_INIT_READ = 0x58;  // single, increment, auto-initialise, memory to card
constexpr uint16_t PIT_COUNTER_0 = 0x40;

constexpr uint8_t DSP_RESET_ANSWER = 0xAA;
constexpr uint8_t DSP_SET_TIME_CONSTANT = 0x40;
constexpr uint8_t DSP_SINGLE_CYCLE_OUTPUT = 0x14;
constexpr uint8_t DSP_BLOCK_SIZE = 0x48;
constexpr uint8_t DSP_HIGH_SPEED_OUTPUT = 0x91;
constexpr uint8_t DSP_HALT = 0xD0;
constexpr uint8_t DSP_SPEAKER_ON = 0xD1;
constexpr uint8_t DSP_SPEAKER_OFF = 0xD3;

constexpr uint8_t MIXER_MASTER = 0x22;
constexpr uint8_t MIXER_VOLUME_02 = 0x02;
constexpr uint8_t MIXER_OUTPUT = 0x0E;
constexpr uint8_t MIXER_STEREO = 0x02;

using platform::high_byte;
using platform::low_byte;

// The index selects which register the data port reaches, so it has to go out first.
void mixer_write(uint8_t index, uint8_t value) {
  const SoundSettings& settings = state().settings;
  platform::out8(settings.mixer_index_port, index);
  platform::out8(settings.mixer_data_port, value);
}

// The counter hands out its 16 bits low byte first, so the two reads belong together; a single
// stray read would swap the halves in later calls.
uint16_t read_pit_counter() {
  const uint8_t low = platform::in8(PIT_COUNTER_0);
  const uint8_t high = platform::in8(PIT_COUNTER_0);
  return static_cast<uint16_t>(low | (high << 8));
}
}  // namespace

void dsp_write(uint8_t value) {
  const uint16_t port = state().settings.dsp_write_port;
  // Bit 7 set means the DSP is busy. The limit keeps a port that never clears it, as when no card
  // is there, from hanging the program.
  for (uint16_t reads = 0; reads < DSP_BUSY_READS; ++reads) {
    if ((platform::in8(port) & 0x80) == 0) break;
  }
  platform::out8(port, value);
}

// Each unit reads the counter until it has fallen 1193 below its first reading: a millisecond of
// input clocks, half of one in the square-wave mode, where it falls by two a clock. The machine
// answers the loop of reads in one call.
void pit_wait(uint16_t units) {
  for (uint16_t unit = 0; unit < units; ++unit) {
    const uint16_t start = read_pit_counter();
    platform::read_counter_until(PIT_COUNTER_0, start, PIT_CLOCKS_PER_MS, PIT_WAIT_READS);
  }
}

// Run this before compute_time_constant() and dsp_start_output(), since both depend on the
// stereo_output it sets.
void mixer_setup() {
  SoundState& s = state();
  mixer_write(MIXER_MASTER, 0xFF);
  mixer_write(MIXER_VOLUME_02, 0xFF);
  s.stereo_output = s.settings.music_system == 1 ? 1 : 0;
  mixer_write(MIXER_OUTPUT, s.stereo_output == 1 ? MIXER_STEREO : 0x00);
}

void speaker_on() {
  dsp_write(DSP_SPEAKER_ON);
  pit_wait(SETTLE_UNITS);
}

void compute_time_constant() {
  SoundState& s = state();
  // q is the sample period in microseconds, halved for stereo because each sample is then two
  // bytes. At 22,050 Hz q is 45, giving 256 - 45 = 211 in mono and 256 - 22 = 234 in stereo.
  // mix_rate must not be 0, and only the low byte of q counts, so it should be at least 3907.
  const uint32_t q = 1'000'000u / s.mix_rate;
  s.time_constant = static_cast<uint8_t>(256u - (low_byte(q) >> s.stereo_output));
}

void set_time_constant(uint8_t time_constant) {
  dsp_write(DSP_SET_TIME_CONSTANT);
  dsp_write(time_constant);
}

void dsp_start_output() {
  if (state().stereo_output == 1) {
    // High-speed output takes no length of its own, so the block size is sent first; the mono
    // command carries its length. FFh, FFh is the length less one, 65,536 bytes. In high-speed
    // mode the DSP accepts no commands until it is reset, so mute_card() silences stereo cards
    // through the mixer.
    dsp_write(DSP_BLOCK_SIZE);
    dsp_write(0xFF);
    dsp_write(0xFF);
    dsp_write(DSP_HIGH_SPEED_OUTPUT);
  } else {
    dsp_write(DSP_SINGLE_CYCLE_OUTPUT);
    dsp_write(0xFF);
    dsp_write(0xFF);
  }
}

void program_dma(uint16_t segment, uint16_t offset, uint16_t length) {
  SoundState& s = state();
  const uint8_t channel = s.settings.dma_channel & 3;
  // Segment 1F00h with offset 4000h is physical 23000h: page 2, address 3000h.
  const uint32_t physical = (static_cast<uint32_t>(segment) << 4) + offset;
  s.dma_page = static_cast<uint8_t>((physical >> 16) & 0x0F);
  s.dma_address = static_cast<uint16_t>(physical);
  // The controller moves one byte more than its count. A length of 0 would wrap to FFFFh and mean
  // 64 KiB.
  const uint16_t count = static_cast<uint16_t>(length - 1);
  const auto address_port = static_cast<uint16_t>(2 * channel);
  // The channel stays masked until address, count and page are all in place, so no transfer can
  // start from a half-written address. Clearing the flip-flop makes the next byte count as a low
  // one.
  platform::out8(DMA_SINGLE_MASK, DMA_MASK_BIT | channel);
  platform::out8(DMA_MODE, DMA_MODE_AUTO_INIT_READ | channel);
  platform::out8(DMA_FLIP_FLOP, 0);
  platform::out8(address_port, low_byte(s.dma_address));
  platform::out8(address_port, high_byte(s.dma_address));
  platform::out8(address_port + 1, low_byte(count));
  platform::out8(address_port + 1, high_byte(count));
  platform::out8(DMA_PAGE_PORTS[channel], s.dma_page);
  platform::out8(DMA_SINGLE_MASK, channel);
}

uint16_t dma_read_offset() {
  const SoundState& s = state();
  const auto address_port = static_cast<uint16_t>(2 * (s.settings.dma_channel & 3));
  platform::out8(DMA_FLIP_FLOP, 0);
  const uint8_t low = platform::in8(address_port);
  const uint8_t high = platform::in8(address_port);
  // Needs an earlier program_dma(). With a start of 3000h and a current address of 3180h the
  // result is 180h.
  return static_cast<uint16_t>((low | (high << 8)) - s.dma_address);
}

void mute_card() {
  const SoundState& s = state();
  if (s.settings.music_system == 1) {
    mixer_write(MIXER_MASTER, 0x00);
    mixer_write(MIXER_VOLUME_02, 0x00);
  } else {
    // Masking the channel first cuts off the data before the DSP is told to halt.
    platform::out8(DMA_SINGLE_MASK, DMA_MASK_BIT | (s.settings.dma_channel & 3));
    dsp_write(DSP_HALT);
    dsp_write(DSP_SPEAKER_OFF);
  }
  pit_wait(MUTE_UNITS);
}

bool reset_card() {
  const SoundSettings& settings = state().settings;
  mute_card();
  // Master clear masks every channel of this controller, so program_dma() has to run again before
  // output.
  platform::out8(DMA_MASTER_CLEAR, 0);
  // Restores the volumes that mute_card() has just set to 0 on a stereo card.
  mixer_setup();
  platform::out8(settings.dsp_reset_port, 0x01);
  pit_wait(RESET_PULSE_UNITS);
  platform::out8(settings.dsp_reset_port, 0x00);
  pit_wait(SETTLE_UNITS);
  // Bit 7 set means a byte is waiting; it must also be the reset answer. Either failure returns
  // before the speaker is turned on.
  if ((platform::in8(settings.dsp_status_port) & 0x80) == 0) return true;
  if (platform::in8(settings.dsp_read_port) != DSP_RESET_ANSWER) return true;
  speaker_on();
  return false;
}

void snd_mute(platform::Regs& regs) {
  (void)regs;
  mute_card();
}

void snd_reset_card(platform::Regs& regs) { regs.carry = reset_card(); }

bool alloc_dma_buffer() {
  SoundState& s = state();
  if (dos_allocate(OUTPUT_BUFFER_PARAGRAPHS, s.dma_segment)) return true;  // dma_segment kept
  // The ring region must not cross a 64 KiB physical page: the DMA address counter never
  // carries into the page register.
  if ((s.dma_segment & 0x0FFF) < 0x0E00) {
    // The low 12 bits of the segment are the block's place in its 64 KiB page, in paragraphs.
    // Below 0E00h, at least 2010h bytes remain, enough for the 2000h bytes before the volume
    // table.
    s.ring_offset = 0x0000;
    s.volume_table_offset = 0x2000;
  } else {
    // Here the block starts at E000h or later in its page, so 4000h further on is already in the
    // next page.
    s.ring_offset = 0x4000;
    s.volume_table_offset = 0x0000;
  }
  return false;
}

// Mask the channel first: auto-initialised DMA goes on reading the ring after the block is freed.
void free_dma_buffer() { dos_free(state().dma_segment); }

}  // namespace sound
