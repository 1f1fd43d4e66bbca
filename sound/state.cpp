/*
 * Keeps the one SoundState; a reset assigns over it, so references from state() stay valid.
 */
#include "sound/state.h"

namespace sound {

namespace {
SoundState the_state;
}

SoundState& state() { return the_state; }

void reset_state() { the_state = SoundState{}; }

}  // namespace sound
