/*
 * Holds the one state instance that the scene's functions share by reference.
 */
#include "advert/advert_state.h"

namespace advert {

namespace {
AdvertState the_state;
}

AdvertState& state() { return the_state; }
void reset_state() { the_state = AdvertState{}; }

}  // namespace advert
