// The presentation as a DOS program: the entry the loader starts it at, start-up, the two
// stages, shutdown.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace intro {

// The five values of the "ULTRASND=" variable, in the order they stand there.
struct UltrasndSettings {
  uint16_t port = 0;
  uint8_t dma1 = 0;
  uint8_t dma2 = 0;
  uint8_t irq1 = 0;
  uint8_t irq2 = 0;
};

// The intro driver's own variables, at their program-start values.
struct IntroState {
  UltrasndSettings ultrasnd{};
  uint16_t block_start = 0;    // the PSP: where DOS placed the program
  uint16_t block_end = 0;      // first paragraph after the program's stack
  uint16_t stack_pointer = 0;
};

IntroState& state();
void reset_state();

// Entered by DOS with DS = ES = the PSP. Ends the process with DOS function 4Ch.
void intro_main(platform::Regs& entry);

// Fills state().ultrasnd from the environment of the PSP at `psp`. Success: AL = 1, carry clear;
// failure (variable missing or malformed): all five values 0, AX = 0, carry set.
void read_ultrasnd(uint16_t psp, platform::Regs& result);

// DOS 4Ah on the program's block: ES = block_start, BX = block_end - block_start.
void shrink_program_memory();

}  // namespace intro
