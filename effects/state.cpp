/*
 * Owns the effects' single State. Resetting also clears the bound pointers and the position
 * source, so bind and set_position_source must follow it before drawing.
 */
#include "effects/state.h"

namespace effects {

namespace {
State the_state;
}  // namespace

State& state() { return the_state; }
void reset_state() { the_state = State{}; }

void bind(uint8_t* frame, uint8_t* screen, uint8_t* texture) {
  the_state.frame = frame;
  the_state.screen = screen;
  the_state.texture = texture;
}

void set_position_source(PositionSource source) { the_state.position = source; }

Position read_position() { return the_state.position(); }

}  // namespace effects
