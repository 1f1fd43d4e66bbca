#include "advert/advert_scene.h"

namespace advert {

void run_advert_scene(uint16_t sound_handle) { (void)sound_handle; }

}  // namespace advert
