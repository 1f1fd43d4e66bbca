/*
 * Installs the sound system in its segment and holds the small entries that read or change
 * playback settings. install places a routine for each table slot, the two interrupt handlers and
 * the fixed texts; callers then reach an entry by its far address and pass values in registers.
 * The small entries work on the one shared SoundState, which playback also changes from the timer
 * interrupt.
 */
#include "sound/entries.h"

#include <array>
#include <cstring>

#include "sound/card_driver.h"
#include "sound/config.h"
#include "sound/effects.h"
#include "sound/interrupts.h"
#include "sound/loader.h"
#include "sound/playback.h"
#include "sound/standalone.h"

namespace sound {

namespace {
using EntryFunction = void (*)(platform::Regs&);

// The index is the entry number callers use, so moving or inserting an element renumbers those
// after it. Numbers 18 to 20 share one routine.
constexpr std::array<EntryFunction, ENTRY_COUNT> ENTRIES{
    snd_standalone_main, snd_init,        snd_load_module,  snd_start,        snd_stop,
    snd_release,         snd_load_effect, snd_play_effect,  snd_free_effects, snd_set_mix_rate,
    snd_get_volume,      snd_set_volume,  snd_set_restart,  snd_get_position, snd_set_position,
    snd_get_mode,        snd_set_mode,    snd_mute,         snd_reset_card,   snd_reset_card,
    snd_reset_card,
};

constexpr std::array<StoredText, 6> TEXTS{CONFIG_FILE_NAME, EFFECT_FILE_NAME, MOD_ERROR_TEXT,
                                          FX_ERROR_TEXT,    SB_ERROR_TEXT,    KEY_HELP_TEXT};

// Keeps the interrupt flag as the caller had it around a read or write that a tick must not cut.
class TickHeldOff {
 public:
  // The flag is read before cli, so a caller that already had interrupts off keeps them off
  // afterwards.
  TickHeldOff() : was_enabled_(platform::machine().interrupts_enabled()) { platform::cli(); }
  ~TickHeldOff() {
    if (was_enabled_) platform::sti();
  }
  TickHeldOff(const TickHeldOff&) = delete;
  TickHeldOff& operator=(const TickHeldOff&) = delete;

 private:
  bool was_enabled_;
};

// Adding 1 lets a master of 255 pass the volume unchanged; volume 128 with master 127 gives 64.
uint8_t gain(uint8_t volume, uint8_t master) {
  return static_cast<uint8_t>((uint16_t{volume} * (uint16_t{master} + 1)) >> 8);
}
}  // namespace

void install(uint16_t segment) {
  platform::Machine& m = platform::machine();
  state().segment = segment;
  for (uint8_t n = 0; n < ENTRY_COUNT; ++n) {
    m.place_routine(entry_address(segment, n), ENTRIES[n]);
  }
  m.place_routine({TIMER_HANDLER_OFFSET, segment}, timer_handler);
  m.place_routine({CARD_HANDLER_OFFSET, segment}, card_irq_handler);
  for (const StoredText& t : TEXTS) std::memcpy(m.at(segment, t.offset), t.text.data(), t.text.size());
}

void snd_set_mix_rate(platform::Regs& regs) {
  uint16_t rate = regs.ax;
  if (rate < MIX_RATE_MIN) rate = MIX_RATE_MIN;
  if (rate > MIX_RATE_MAX) rate = MIX_RATE_MAX;
  state().mix_rate = rate;
}

void snd_get_volume(platform::Regs& regs) {
  const SoundState& s = state();
  regs.set_al(s.master_volume);
  regs.set_bl(s.music_volume);
  regs.set_bh(s.effect_volume);
}

void snd_set_volume(platform::Regs& regs) {
  SoundState& s = state();
  s.master_volume = regs.al();
  s.music_volume = regs.bl();
  s.effect_volume = regs.bh();
  // The gains are derived values and have to follow each change of the volumes.
  s.music_gain = gain(regs.bl(), regs.al());
  s.effect_gain = gain(regs.bh(), regs.al());
}

void snd_set_restart(platform::Regs& regs) { state().restart_order = regs.al(); }

void snd_get_position(platform::Regs& regs) {
  const SoundState& s = state();
  uint8_t order = 0, row = 0;
  {
    // Without this a tick between the two reads could pair the old order with a new row.
    TickHeldOff held;
    order = s.order;
    row = s.row;
  }
  regs.set_al(order);
  regs.bx = row;
}

void snd_set_position(platform::Regs& regs) {
  SoundState& s = state();
  TickHeldOff held;
  s.order = static_cast<uint8_t>(regs.al() & 0x7F);
  s.row = 0;
}

void snd_get_mode(platform::Regs& regs) { regs.set_al(state().music_mode); }

void snd_set_mode(platform::Regs& regs) { state().music_mode = static_cast<uint8_t>(regs.al() & 3); }

}  // namespace sound
