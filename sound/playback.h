// Playback start and stop: the lifecycle entries that turn a loaded module into sound and back.
#pragma once

#include "platform/machine.h"

namespace sound {

// Entries 3, 4 and 5.
void snd_start(platform::Regs& regs);
void snd_stop(platform::Regs& regs);
void snd_release(platform::Regs& regs);

// The sample block, then the column store, back to DOS.
void free_module_memory();

}  // namespace sound
