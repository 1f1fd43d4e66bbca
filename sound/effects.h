// Effect samples: a store of EMS_PAGES pages of expanded memory under one handle, two effect
// voices that the mixer adds to the music, and the page-window helpers the loader and the mixer
// share.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "sound/state.h"

namespace sound {

constexpr uint16_t EMS_PAGE_PARAGRAPHS = 1024;
constexpr uint32_t EFFECT_STORE_PARAGRAPHS = uint32_t{EMS_PAGES} * EMS_PAGE_PARAGRAPHS;

// Entries 6, 7 and 8.
void snd_load_effect(platform::Regs& regs);
void snd_play_effect(platform::Regs& regs);
void snd_free_effects(platform::Regs& regs);

// Store pages (position >> 14) to (position >> 14) + 3 in the four windows of the page frame:
// the frame's paragraph and the offset of `position` in it.
struct EmsWindow {
  uint16_t segment = 0;
  uint16_t offset = 0;
};
EmsWindow ems_map_window(uint32_t position);
void ems_save_map();
void ems_restore_map();

}  // namespace sound
