// The five stored palettes. Each is laid out as key colours joined by straight ramps, so the
// tables stay editable as a handful of numbers; the colour cube is its own rule.
#include "assets/palettes.h"

#include <initializer_list>

namespace assets {
namespace {

struct Key {
  int index;
  uint8_t red, green, blue;
};

constexpr void put(Palette& palette, int index, int red, int green, int blue) {
  palette[3 * index] = static_cast<uint8_t>(red);
  palette[3 * index + 1] = static_cast<uint8_t>(green);
  palette[3 * index + 2] = static_cast<uint8_t>(blue);
}

// Linear blend of two non-negative components, k of n steps from a towards b, rounded to nearest.
constexpr int blend(int a, int b, int k, int n) { return (a * (n - k) + b * k + n / 2) / n; }

// Every entry from the first key to the last, each run between neighbouring keys a straight ramp.
constexpr void ramp(Palette& palette, std::initializer_list<Key> keys) {
  const Key* previous = nullptr;
  for (const Key& key : keys) {
    if (previous == nullptr) {
      put(palette, key.index, key.red, key.green, key.blue);
    } else {
      const int n = key.index - previous->index;
      for (int k = 1; k <= n; ++k) {
        put(palette, previous->index + k, blend(previous->red, key.red, k, n),
            blend(previous->green, key.green, k, n), blend(previous->blue, key.blue, k, n));
      }
    }
    previous = &key;
  }
}

constexpr void fill(Palette& palette, int first, int last, int red, int green, int blue) {
  for (int i = first; i <= last; ++i) put(palette, i, red, green, blue);
}

constexpr Palette make_objects() {
  Palette p{};
  put(p, 0, 15, 0, 0);
  // Red climbs slowly while green and blue climb together: the lit faces go from red to white.
  ramp(p, {{1, 53, 0, 0}, {64, 57, 24, 24}, {127, 61, 54, 54}, {143, 63, 63, 63}});
  fill(p, 144, 159, 63, 63, 63);
  ramp(p, {{160, 60, 54, 63}, {168, 40, 26, 50}, {175, 10, 0, 16}});
  ramp(p, {{176, 60, 54, 63}, {184, 40, 26, 50}, {191, 10, 0, 16}});
  ramp(p, {{192, 63, 58, 55}, {200, 62, 44, 24}, {210, 50, 28, 8}, {223, 10, 8, 3}});
  fill(p, 224, 231, 0, 0, 0);
  ramp(p, {{232, 49, 10, 10},
           {236, 49, 49, 10},
           {240, 10, 49, 12},
           {244, 10, 49, 49},
           {247, 11, 10, 49},
           {251, 49, 10, 49},
           {254, 49, 10, 10}});
  put(p, 255, 63, 63, 63);
  return p;
}

constexpr Palette make_titles() {
  Palette p{};
  // 0 and the grey ramp 11-28 are what the title lettering is drawn in; the violets frame it.
  ramp(p, {{1, 38, 20, 46}, {10, 12, 4, 18}});
  ramp(p, {{11, 36, 36, 36}, {16, 20, 20, 20}, {28, 3, 3, 3}});
  ramp(p, {{29, 2, 0, 6}, {254, 27, 0, 49}});
  put(p, 255, 28, 0, 50);
  return p;
}

// The six levels of each axis of the colour cube, brightest first.
constexpr int CUBE_LEVELS[6] = {63, 51, 38, 25, 12, 0};
constexpr int PRIMARY_LEVELS[10] = {59, 55, 46, 42, 34, 29, 21, 17, 8, 4};
constexpr int GREY_LEVELS[10] = {59, 55, 46, 42, 34, 29, 21, 17, 15, 4};

constexpr Palette make_cube() {
  Palette p{};
  for (int i = 0; i <= 214; ++i) {
    put(p, i, CUBE_LEVELS[i / 36], CUBE_LEVELS[(i / 6) % 6], CUBE_LEVELS[i % 6]);
  }
  for (int k = 0; k < 10; ++k) {
    put(p, 215 + k, PRIMARY_LEVELS[k], 0, 0);
    put(p, 225 + k, 0, PRIMARY_LEVELS[k], 0);
    put(p, 235 + k, 0, 0, PRIMARY_LEVELS[k]);
    put(p, 245 + k, GREY_LEVELS[k], GREY_LEVELS[k], GREY_LEVELS[k]);
  }
  put(p, 255, 0, 0, 0);
  return p;
}

constexpr int FIRE_REDS[16] = {0, 3, 7, 12, 16, 20, 24, 29, 33, 37, 41, 46, 50, 54, 58, 63};

constexpr Palette make_fire() {
  Palette p{};
  for (int i = 0; i < 16; ++i) put(p, i, FIRE_REDS[i], 0, 0);
  // Green and blue rise together from 0 to 63 over 127 steps, truncated: about one every two.
  for (int i = 16; i <= 143; ++i) {
    const int level = 63 * (i - 16) / 127;
    put(p, i, 63, level, level);
  }
  fill(p, 144, 254, 63, 63, 63);
  put(p, 255, 0, 0, 0);
  return p;
}

constexpr Palette make_portrait() {
  Palette p{};
  // 1-128: the night-blue background ramp that runs on into an ice ramp up to white, so that the
  // ramped spans of the spinning solid shine from deep blue to white.
  ramp(p, {{1, 0, 0, 2}, {18, 0, 0, 43}, {48, 8, 22, 56}, {90, 32, 46, 63}, {128, 63, 63, 63}});
  // The painted face: skin, lips and tongue, eyes, hair and brows, teeth and eye whites.
  ramp(p, {{129, 6, 1, 2}, {138, 24, 9, 7}, {148, 44, 24, 16}, {156, 58, 42, 30}, {160, 63, 56, 46}});
  ramp(p, {{161, 8, 0, 2}, {168, 38, 6, 10}, {176, 63, 34, 34}});
  ramp(p, {{177, 4, 6, 0}, {184, 30, 40, 4}, {192, 63, 63, 36}});
  ramp(p, {{193, 3, 2, 8}, {200, 14, 8, 22}, {208, 34, 24, 44}});
  ramp(p, {{209, 6, 6, 12}, {220, 28, 27, 32}, {238, 62, 60, 56}});
  put(p, 239, 57, 57, 57);
  ramp(p, {{240, 2, 4, 14}, {254, 30, 36, 60}});
  put(p, 255, 63, 63, 63);
  return p;
}

}  // namespace

const Palette PALETTE_OBJECTS = make_objects();
const Palette PALETTE_TITLES = make_titles();
const Palette PALETTE_CUBE = make_cube();
const Palette PALETTE_FIRE = make_fire();
const Palette PALETTE_PORTRAIT = make_portrait();

}  // namespace assets
