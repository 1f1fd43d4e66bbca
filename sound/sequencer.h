// The pattern sequencer: one call per tick reads rows, starts notes, runs the channels' commands
// and moves MusicPosition.
#pragma once

#include <cstdint>
#include <functional>

#include "sound/state.h"

namespace sound {

// One tick of the song. On the row tick every channel reads its cell of the current row; on the
// other ticks (and on the extra row periods of a pattern delay) every channel runs its command's
// tick handler. Does nothing but follow a pending jump once the song has ended or is paused.
void seq_tick();

// The channel's pitch from a period: step = step_dividend / period (0 for period 0), 8.8 sample
// bytes per output sample. A period so small that the quotient passes 16 bits (only a malformed
// module gets there) gives the highest step rather than a wrapped one.
void set_step(ChannelState& channel, uint16_t period);

// Start the channel's note from the beginning of its selected sample at the channel's period.
void start_note(ChannelState& channel);

// Host-side tracing: called at the end of every seq_tick, inside the timer interrupt. An empty
// function removes the observer.
void set_tick_observer(std::function<void()> observer);

}  // namespace sound
