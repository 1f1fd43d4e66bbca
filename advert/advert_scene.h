// The closing scene: a rotating, zooming texture with a scrolling text panel, a turning word of
// balls and drifting dots drawn into it, cued to the music through the scene's own gateway.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace advert {

// Where the scene's data lies in the program's memory: its 64 KiB texture segment and its
// palette. Called once when the program is loaded.
void bind(uint16_t texture_segment, platform::FarPtr palette);

// Entered by a far call with CX = the sound system's segment and DS = ES = FS = GS = the caller's
// data; returns when order 21, row 57 has been reached.
void run_advert_scene(platform::Regs& entry);

// Entry n of the sound system's table, through the handle kept at entry. Segment registers are
// saved and restored around the call; AL, BX and the carry come back as the entry left them.
void advert_snd_call(uint8_t entry, platform::Regs& regs);

}  // namespace advert
