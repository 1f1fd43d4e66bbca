// Entry 0: the sound system run as a program of its own, a module player that takes the module's
// name on its command line and answers a few keys.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace sound {

constexpr uint16_t FILE_NAME_MAX = 64;
constexpr uint16_t STANDALONE_RATE = 22222;
constexpr uint16_t STANDALONE_EFFECT_RATE = 10222;

// Started as DOS starts a program whose segment is the sound segment with its PSP at offset 0
// (install(segment) done). Never returns: it ends through DOS function 4Ch with code 0.
void snd_standalone_main(platform::Regs& regs);

}  // namespace sound
