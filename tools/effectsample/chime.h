// The player's effect sample: a short bright chime over a falling zap, in the music's key (an A
// minor triad, A-C-E, over the octave), written as the effect loader reads it: raw signed 8-bit
// mono bytes, no header, an even number of them.
#pragma once

#include <cstdint>
#include <vector>

namespace effectsample {

// The rate the stand-alone player plays its effect at; the chime is voiced for it.
constexpr double PLAYBACK_RATE = 10222.0;
constexpr double LENGTH_SECONDS = 0.75;
constexpr double ROOT_HZ = 880.0;  // A5

std::vector<int8_t> make_chime();

}  // namespace effectsample
