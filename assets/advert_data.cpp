// The closing scene's palette, border pictures, dot words, degree sine table and drifting dots.
#include <cmath>
#include <string_view>

#include "assets/advert.h"

namespace assets {

namespace {

struct Rgb {
  int r, g, b;
};

void set(Palette& p, int index, Rgb c) {
  p[static_cast<size_t>(3 * index)] = static_cast<uint8_t>(c.r);
  p[static_cast<size_t>(3 * index + 1)] = static_cast<uint8_t>(c.g);
  p[static_cast<size_t>(3 * index + 2)] = static_cast<uint8_t>(c.b);
}

// Entries first..last run evenly from one colour to the other, rounded to the nearest level.
void ramp(Palette& p, int first, int last, Rgb from, Rgb to) {
  for (int i = first; i <= last; ++i) {
    const double t = last == first ? 0.0 : double(i - first) / double(last - first);
    auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    set(p, i, {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)});
  }
}

Palette build_palette() {
  Palette p{};
  set(p, 0, {0, 0, 14});                    // the texture's open area
  ramp(p, 1, 15, {63, 63, 63}, {6, 6, 6});  // greys
  const Rgb ball_blues[] = {{0, 0, 63}, {0, 0, 57}, {0, 0, 46}, {0, 0, 39}, {0, 0, 31}};
  for (int i = 0; i < 5; ++i) set(p, 16 + i, ball_blues[i]);
  ramp(p, 21, 31, {0, 0, 27}, {0, 0, 6});
  ramp(p, 32, 47, {63, 63, 40}, {20, 16, 0});   // yellows
  ramp(p, 48, 55, {63, 54, 54}, {63, 0, 0});    // the panel font: pink to pure red ...
  ramp(p, 55, 63, {63, 0, 0}, {0, 0, 0});       // ... and on to black
  ramp(p, 64, 79, {40, 63, 40}, {0, 14, 0});    // greens
  ramp(p, 80, 95, {40, 63, 63}, {0, 14, 16});   // cyans
  ramp(p, 96, 111, {44, 50, 63}, {4, 6, 20});   // blues
  ramp(p, 112, 127, {58, 40, 63}, {14, 0, 20}); // violets
  ramp(p, 128, 144, {54, 40, 26}, {12, 7, 2});  // browns
  ramp(p, 145, 152, {46, 50, 58}, {10, 12, 18}); // the border pictures' blue-greys
  ramp(p, 153, 168, {63, 46, 34}, {18, 6, 0});  // oranges
  ramp(p, 169, 184, {63, 40, 46}, {20, 0, 6});  // reds
  ramp(p, 185, 200, {50, 63, 20}, {8, 16, 0});  // yellow-greens
  ramp(p, 201, 216, {30, 63, 50}, {0, 16, 12}); // sea greens
  ramp(p, 217, 223, {54, 54, 63}, {20, 20, 34});
  set(p, 224, {0, 0, 0});                       // the drift dots
  ramp(p, 225, 249, {63, 58, 50}, {16, 12, 8}); // warm greys
  set(p, 250, {0, 0, 0});                       // the bands
  set(p, 251, {54, 54, 54});                    // the strip bars
  set(p, 252, {44, 44, 44});
  set(p, 253, {34, 34, 34});
  set(p, 254, {24, 24, 24});
  set(p, 255, {0, 0, 0});
  return p;
}

// A pillar of riveted metal, lit from the left, with dark-blue gaps between its segments.
std::array<uint8_t, BORDER_WIDTH * BORDER_HEIGHT> build_border(bool mirrored) {
  std::array<uint8_t, BORDER_WIDTH * BORDER_HEIGHT> picture{};
  for (int y = 0; y < BORDER_HEIGHT; ++y) {
    const int segment_row = y % 25;
    for (int x = 0; x < BORDER_WIDTH; ++x) {
      const int c = mirrored ? BORDER_WIDTH - 1 - x : x;
      uint8_t v = 0;
      const bool gap = segment_row == 24;
      const bool cap = segment_row < 3 || segment_row > 20;
      const int half_width = cap ? 14 : 11;
      const int from_centre = std::abs(2 * c - (BORDER_WIDTH - 1)) / 2;
      if (!gap && from_centre <= half_width) {
        // Light falls from the left: the left side bright, the right side dark.
        const int shade = (c * 7) / (BORDER_WIDTH - 1);
        v = static_cast<uint8_t>(145 + shade);
        if (cap && (segment_row == 0 || segment_row == 23)) v = 152;  // the cap's dark rim
        const bool rivet = !cap && (segment_row == 7 || segment_row == 15) &&
                           (from_centre == 6);
        if (rivet) v = c < BORDER_WIDTH / 2 ? 145 : 148;
        if (!cap && from_centre == 11) v = 151;                       // the shaft's outline
      }
      picture[static_cast<size_t>(y * BORDER_WIDTH + x)] = v;
    }
  }
  return picture;
}

// The dot words, drawn as 5-row dot matrices: "ONLINE" (the word shown first) and "BBS".
struct DotLetter {
  std::string_view rows[5];
};

// Letters of the two words, left to right, each with its own width.
constexpr DotLetter ONLINE[] = {
    {{".XX.", "X..X", "X..X", "X..X", ".XX."}},  // O
    {{"X..X", "XX.X", "X.XX", "X..X", "X..X"}},  // N
    {{"X...", "X...", "X...", "X...", "XXXX"}},  // L
    {{"XXX", ".X.", ".X.", ".X.", "XXX"}},       // I
    {{"X..X", "XX.X", "X.XX", "X..X", "X..X"}},  // N
    {{"XXXX", "X...", "XXXX", "X...", "XXXX"}},  // E
};
constexpr DotLetter BBS[] = {
    {{"XXXXX.", "XX..XX", "XXXXX.", "XX..XX", "XXXXX."}},  // B
    {{"XXXXX.", "XX..XX", "XXXXX.", "XX..XX", "XXXXX."}},  // B
    {{".XXXX", "XXX..", "XXXXX", "..XXX", "XXXX."}},       // S
};

// Dots of a word from grid column `first_column`, one empty column between letters, in column
// order so that point k of one word meets point k of the other across the morph. Built while
// compiling, so the scene's start values never depend on the order of start-up.
template <size_t N>
constexpr DotWord build_word(const DotLetter (&letters)[N], int first_column) {
  DotWord word{};
  size_t dot = 0;
  int column = first_column;
  for (const DotLetter& letter : letters) {
    const int width = static_cast<int>(letter.rows[0].size());
    for (int k = 0; k < width; ++k)
      for (int r = 0; r < 5; ++r)
        if (letter.rows[r][static_cast<size_t>(k)] == 'X' && dot < DOT_COUNT) {
          word[3 * dot] = static_cast<int16_t>((column + k) * 10);
          word[3 * dot + 1] = static_cast<int16_t>((r - 2) * 10);
          word[3 * dot + 2] = 0;
          ++dot;
        }
    column += width + 1;
  }
  return word;
}

// floor(16384 sin(i degrees)), with the downward zero crossing at 180 degrees stored one below.
std::array<int16_t, 450> build_degree_sine() {
  std::array<int16_t, 450> table{};
  for (int i = 0; i < 450; ++i) {
    const double exact = 16384.0 * std::sin(i * 3.14159265358979323846 / 180.0);
    table[static_cast<size_t>(i)] = static_cast<int16_t>(std::floor(exact + 1e-7));
  }
  table[180] = -1;
  return table;
}

// The drifting dots: the first five and entry 28 as the scene was laid out; the rest spread by a
// small fixed generator within the same bounds. Entries 28-54 repeat the x and speed of 0-26.
constexpr std::array<int16_t, DRIFT_DOT_COUNT * 3> build_drift_dots() {
  std::array<int16_t, DRIFT_DOT_COUNT * 3> dots{};
  const int16_t fixed[5][3] = {{63, 19, 10}, {66, 52, 11}, {66, 16, 9}, {65, 34, 13}, {61, 70, 9}};
  uint32_t seed = 0x2F6B;
  auto next = [&seed](int span) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(span));
  };
  for (int i = 0; i < 28; ++i) {
    int16_t* d = &dots[static_cast<size_t>(3 * i)];
    if (i < 5) {
      d[0] = fixed[i][0], d[1] = fixed[i][1], d[2] = fixed[i][2];
    } else {
      d[0] = static_cast<int16_t>(60 + next(12));
      d[1] = static_cast<int16_t>(7 + next(66));
      d[2] = static_cast<int16_t>(1 + next(14));
    }
  }
  for (int i = 28; i < DRIFT_DOT_COUNT; ++i) {
    int16_t* d = &dots[static_cast<size_t>(3 * i)];
    const int16_t* twin = &dots[static_cast<size_t>(3 * (i - 28))];
    d[0] = twin[0];
    d[1] = i == 28 ? int16_t{169} : static_cast<int16_t>(152 + next(48));
    d[2] = twin[2];
  }
  return dots;
}

}  // namespace

const Palette ADVERT_PALETTE = build_palette();
const std::array<uint8_t, BORDER_WIDTH * BORDER_HEIGHT> BORDER_PICTURE_LEFT = build_border(false);
const std::array<uint8_t, BORDER_WIDTH * BORDER_HEIGHT> BORDER_PICTURE_RIGHT = build_border(true);
constinit const DotWord DOT_WORD_A = build_word(BBS, -9);
constinit const DotWord DOT_WORD_B = build_word(ONLINE, -14);
const std::array<int16_t, 450> DEGREE_SINE = build_degree_sine();
constinit const std::array<int16_t, DRIFT_DOT_COUNT * 3> DRIFT_DOTS = build_drift_dots();

}  // namespace assets
