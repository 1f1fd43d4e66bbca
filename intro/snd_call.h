// The intro's road into the sound system: a far call of entry n of its table, with the intro's
// data segment in DS (so that a DS:DX pointer points into the intro's data) and the sound
// system's segment in ES.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace intro {

void snd_call(uint8_t entry, platform::Regs& regs);

// MusicPosition as entry 13 returns it: AL = order, BX = row (already the next row).
struct MusicPosition {
  uint8_t order = 0;
  uint16_t row = 0;
};
MusicPosition snd_get_position();

}  // namespace intro
