/*
 * Turns colours and brightness positions into palette indices. A ramp is a plain list of indices
 * from dark to light, built by entry_run, entry_list or by hand, and pick maps a position and
 * dither offset to one of them. cube_entry computes an index from components alone, while nearest
 * measures real palette colours. The lists must not be empty when read.
 */
#include "tools/art/colour.h"

#include <algorithm>
#include <cmath>

namespace art {

Colour entry_colour(const assets::Palette& palette, uint8_t index) {
  return {static_cast<float>(palette[3 * index]), static_cast<float>(palette[3 * index + 1]),
          static_cast<float>(palette[3 * index + 2])};
}

uint8_t nearest(const assets::Palette& palette, const std::vector<uint8_t>& candidates,
                Colour colour) {
  // Needs at least one candidate. The strict comparison below lets the earlier of two equally near
  // entries win.
  uint8_t best = candidates.front();
  float best_distance = 1e30f;
  for (uint8_t index : candidates) {
    const Colour c = entry_colour(palette, index);
    const float dr = c.red - colour.red, dg = c.green - colour.green, db = c.blue - colour.blue;
    const float distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (distance < best_distance) best_distance = distance, best = index;
  }
  return best;
}

uint8_t Ramp::pick(float t, float dither) const {
  const float last = static_cast<float>(entries.size() - 1);
  // With 5 entries, t = 0.5 and dither 0.7, the position is 0.5 * 4 + 0.7 = 2.7, which rounds to
  // entry 3. The second clamp, one line down, keeps dither from stepping past either end.
  const float position = std::clamp(t, 0.0f, 1.0f) * last + dither;
  const int step = static_cast<int>(std::lround(std::clamp(position, 0.0f, last)));
  return entries[static_cast<size_t>(step)];
}

Ramp entry_run(int first, int last) {
  Ramp ramp;
  const int step = first <= last ? 1 : -1;
  // The end test follows the push, so `last` is included and first == last gives one entry.
  for (int i = first;; i += step) {
    ramp.entries.push_back(static_cast<uint8_t>(i));
    if (i == last) break;
  }
  return ramp;
}

Ramp entry_list(std::initializer_list<int> entries) {
  Ramp ramp;
  for (int e : entries) ramp.entries.push_back(static_cast<uint8_t>(e));
  return ramp;
}

}  // namespace art

namespace art {

// Levels count down from the brightest: 63 is level 0 and 0 is level 5. So (25, 0, 38) gives
// levels 3, 5, 2 and entry 108 + 30 + 2 = 140. A component outside the table counts as 0.
uint8_t cube_entry(int red, int green, int blue) {
  auto level = [](int v) {
    constexpr int LEVELS[6] = {63, 51, 38, 25, 12, 0};
    for (int i = 0; i < 6; ++i) {
      if (LEVELS[i] == v) return i;
    }
    return 5;
  };
  return static_cast<uint8_t>(36 * level(red) + 6 * level(green) + level(blue));
}

KalvorRamps kalvor_ramps() {
  KalvorRamps r;
  r.fur.entries = {cube_entry(12, 0, 25),  cube_entry(25, 0, 38),  cube_entry(38, 0, 51),
                   cube_entry(51, 12, 63), cube_entry(51, 25, 63), cube_entry(63, 38, 63),
                   cube_entry(63, 51, 63)};
  r.eye.entries = {cube_entry(38, 25, 0), cube_entry(51, 51, 0),  cube_entry(63, 63, 0),
                   cube_entry(63, 63, 38), cube_entry(63, 63, 51), cube_entry(63, 63, 63)};
  r.horn.entries = {cube_entry(25, 12, 0),  cube_entry(38, 25, 12), cube_entry(51, 38, 25),
                    cube_entry(63, 51, 38), cube_entry(63, 63, 51), cube_entry(63, 63, 63)};
  r.tooth.entries = {250, 248, 246, 245, cube_entry(63, 63, 63)};
  r.mouth.entries = {223, 221, 219, 217, 215};
  r.outline_fur.entries = {cube_entry(0, 0, 12)};
  return r;
}

}  // namespace art
