// The closing scene, entered after the timeline with the sound system's segment as its handle.
#pragma once

#include <cstdint>

namespace advert {

// Returns when its music cue has passed. The scene itself is not built yet: this stage is empty,
// so the run passes straight through to the shutdown.
void run_advert_scene(uint16_t sound_handle);

}  // namespace advert
