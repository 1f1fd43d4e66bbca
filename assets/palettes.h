// The stored palettes: 256 entries of (red, green, blue), 6-bit components, 768 bytes each.
#pragma once

#include <array>
#include <cstdint>

namespace assets {

using Palette = std::array<uint8_t, 768>;

extern const Palette PALETTE_OBJECTS;   // the vector-word scenes with ramped spans
extern const Palette PALETTE_TITLES;    // the title pictures
extern const Palette PALETTE_CUBE;      // rotozoom scenes and credit captions (a rule: generated)
extern const Palette PALETTE_FIRE;      // the fire scenes
extern const Palette PALETTE_PORTRAIT;  // the portrait with the greetings

}  // namespace assets
