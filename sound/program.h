// The sound system run as a program of its own, as the stand-alone player is built: the program's
// code and data are the sound system's, its segment is the PSP's (the entry table at 100h), and
// the program keeps only its own block so that the sound system can allocate the rest.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace sound {

constexpr uint16_t PROGRAM_PARAGRAPHS = 0x200;  // the PSP included

platform::ProgramImage program_image(uint16_t paragraphs = PROGRAM_PARAGRAPHS);

// At the program's entry (DS = the PSP): shrink the block to `paragraphs`, install the entries.
// Gives the sound system's segment.
uint16_t start_program(const platform::Regs& entry, uint16_t paragraphs = PROGRAM_PARAGRAPHS);

}  // namespace sound
