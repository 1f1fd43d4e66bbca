/*
 * Takes over a timer interrupt and the card's interrupt and drives playback from them.
 * swap_interrupts exchanges the live settings and vectors with the saved ones, so the same call
 * installs and removes, and its calls have to alternate. The timer is the real-time clock, or
 * counter 0 of the PC's timer when system_compatibility is set. Once per tick_divisor interrupts
 * the timer handler runs the sequencer and then the mixer, while the card's handler starts the
 * next output.
 */
#include "sound/interrupts.h"

#include <utility>

#include "sound/card_driver.h"
#include "sound/mixer.h"
#include "sound/sequencer.h"
#include "sound/state.h"

namespace sound {

namespace {
constexpr uint16_t PIC1_COMMAND = 0x20;
constexpr uint16_t PIC1_MASK = 0x21;
constexpr uint16_t PIC2_COMMAND = 0xA0;
constexpr uint16_t PIC2_MASK = 0xA1;
constexpr uint8_t END_OF_INTERRUPT = 0x20;
constexpr uint16_t CMOS_INDEX = 0x70;
constexpr uint16_t CMOS_DATA = 0x71;
constexpr uint8_t RTC_RATE = 0x0A;
constexpr uint8_t RTC_ENABLES = 0x0B;
constexpr uint8_t RTC_FLAGS = 0x0C;
constexpr uint8_t RTC_PERIODIC = 0x40;
constexpr uint8_t RTC_ALL_ENABLES = 0x70;  // periodic, alarm, update-ended
constexpr uint16_t PIT_COMMAND = 0x43;
constexpr uint16_t PIT_COUNTER_0 = 0x40;
constexpr uint8_t PIT_CHANNEL_0_MODE_3 = 0x36;
constexpr uint8_t RTC_VECTOR = 0x70;
constexpr uint8_t PIT_VECTOR = 0x08;

uint8_t cmos_read(uint8_t index) {
  platform::out8(CMOS_INDEX, index);
  return platform::in8(CMOS_DATA);
}

void cmos_write(uint8_t index, uint8_t value) {
  platform::out8(CMOS_INDEX, index);
  platform::out8(CMOS_DATA, value);
}

void set_mask_bit(uint16_t port, uint8_t bit, bool masked) {
  uint8_t mask = platform::in8(port);
  mask = static_cast<uint8_t>(masked ? (mask | (1u << bit)) : (mask & ~(1u << bit)));
  platform::out8(port, mask);
}

// Before installing, `saved` holds this system's handler; afterwards it holds the previous one,
// ready for the way back.
void exchange_vector(uint8_t vector, platform::FarPtr& saved) {
  platform::Machine& m = platform::machine();
  const platform::FarPtr live = m.vector(vector);
  m.set_vector(vector, saved);
  saved = live;
}

void swap_rtc_source(SoundState& s) {
  // Element 1 is the setting in force after the swap. It packs the rate in bits 0-3, the mask
  // state in bit 8 and the periodic enable in bit 14.
  std::swap(s.rtc_setting[0], s.rtc_setting[1]);
  const uint16_t applied = s.rtc_setting[1];
  const auto rate = static_cast<uint8_t>(applied & 0x0F);
  const bool periodic = (applied & 0x4000) != 0;
  const bool masked = (applied & 0x0100) != 0;
  cmos_write(RTC_RATE, static_cast<uint8_t>((cmos_read(RTC_RATE) & 0xF0) | rate));
  uint8_t enables = static_cast<uint8_t>(cmos_read(RTC_ENABLES) & ~RTC_ALL_ENABLES);
  if (periodic) enables |= RTC_PERIODIC;
  cmos_write(RTC_ENABLES, enables);
  set_mask_bit(PIC2_MASK, 0, masked);
  set_mask_bit(PIC1_MASK, s.settings.irq_number, masked);
  exchange_vector(RTC_VECTOR, s.timer_vector);
}

void swap_pit_source(SoundState& s) {
  std::swap(s.pit_divisor[0], s.pit_divisor[1]);
  const uint16_t divisor = s.pit_divisor[1];
  const bool installing = divisor != 0;  // 0 (65,536) is the PC's own rate, restored on removal
  platform::out8(PIT_COMMAND, PIT_CHANNEL_0_MODE_3);
  // The command byte above announces two writes, low byte first.
  platform::out8(PIT_COUNTER_0, static_cast<uint8_t>(divisor));
  platform::out8(PIT_COUNTER_0, static_cast<uint8_t>(divisor >> 8));
  set_mask_bit(PIC1_MASK, s.settings.irq_number, !installing);
  exchange_vector(PIT_VECTOR, s.timer_vector);
}

void end_of_interrupt_both() {
  platform::out8(PIC2_COMMAND, END_OF_INTERRUPT);
  platform::out8(PIC1_COMMAND, END_OF_INTERRUPT);
}
}  // namespace

void swap_interrupts() {
  SoundState& s = state();
  platform::cli();
  if (s.settings.system_compatibility == 0) {
    swap_rtc_source(s);
  } else {
    swap_pit_source(s);
  }
  exchange_vector(static_cast<uint8_t>(8 + s.settings.irq_number), s.card_vector);
  end_of_interrupt_both();
  platform::sti();
}

void timer_handler(platform::Regs& regs) {
  SoundState& s = state();
  const bool rtc_source = s.settings.system_compatibility == 0;
  // The clock raises no further interrupt until this register has been read.
  if (rtc_source) cmos_read(RTC_FLAGS);
  // Sent before the work, so that further timer interrupts can arrive while a tick is still being
  // mixed.
  end_of_interrupt_both();
  if (s.play_state != IDLE) {
    s.tick_countdown = static_cast<uint8_t>(s.tick_countdown - 1);
    if (s.tick_countdown == 0) {
      // Reloaded before interrupts come back on: a timer interrupt nested in the work then only
      // counts down from the full divisor, and no period is lost.
      s.tick_countdown = s.tick_divisor;
      platform::sti();
      seq_tick();
      mix_tick();
      // A mode change takes effect here, after a tick, which is why snd_set_mode only stores the
      // bits.
      if (s.music_mode & MODE_MUSIC_OFF) {
        s.play_state = PAUSED;
      } else if (s.play_state >= PAUSED) {
        s.play_state = PLAYING;
      }
    }
  }
  if (rtc_source) return;
  // Counted even when idle, so the previous handler keeps running once per CHAIN_PERIOD
  // interrupts.
  s.chain_countdown = static_cast<uint8_t>(s.chain_countdown - 1);
  if (s.chain_countdown == 0) {
    s.chain_countdown = CHAIN_PERIOD;
    platform::call_far(s.timer_vector, regs);  // the previous handler ends the interrupt itself
  }
}

void card_irq_handler(platform::Regs& regs) {
  (void)regs;
  // Reading this port acknowledges the card's interrupt; the value is of no use.
  platform::in8(state().settings.dsp_status_port);
  dsp_start_output();
  platform::out8(PIC1_COMMAND, END_OF_INTERRUPT);
}

}  // namespace sound
