#include "sound/program.h"

#include "sound/state.h"

namespace sound {

platform::ProgramImage program_image(uint16_t paragraphs) {
  platform::ProgramImage image;
  image.paragraphs = paragraphs - 0x10u;  // the loader puts the PSP in front
  return image;
}

uint16_t start_program(const platform::Regs& entry, uint16_t paragraphs) {
  const uint16_t psp = entry.ds;
  platform::Regs shrink;
  shrink.set_ah(0x4A);
  shrink.es = psp;
  shrink.bx = paragraphs;
  platform::int86(0x21, shrink);
  install(psp);
  return psp;
}

}  // namespace sound
