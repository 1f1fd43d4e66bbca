// Choosing stored palette entries for painted colours.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "assets/palettes.h"

namespace art {

struct Colour {
  float red = 0, green = 0, blue = 0;  // 6-bit DAC scale, 0 to 63
};

Colour entry_colour(const assets::Palette& palette, uint8_t index);

// The nearest of the candidate entries, by a distance that weighs green most, as the eye does.
uint8_t nearest(const assets::Palette& palette, const std::vector<uint8_t>& candidates,
                Colour colour);

// A run of entries from dark to light. pick(t) chooses by position t in [0, 1]; a dither offset
// (a fraction of one step) breaks long bands.
struct Ramp {
  std::vector<uint8_t> entries;

  uint8_t pick(float t, float dither = 0.0f) const;
  uint8_t darkest() const { return entries.front(); }
  uint8_t lightest() const { return entries.back(); }
};

// The entries first..last (either direction) as a ramp.
Ramp entry_run(int first, int last);
Ramp entry_list(std::initializer_list<int> entries);

}  // namespace art

namespace art {

// The entry of the colour cube with these components (each one of 63, 51, 38, 25, 12, 0).
uint8_t cube_entry(int red, int green, int blue);

// The kalvor's colours in the cube palette, shared by the texture logo and the emblem.
struct KalvorRamps {
  Ramp fur, eye, horn, tooth, mouth, outline_fur;
};
KalvorRamps kalvor_ramps();

}  // namespace art
