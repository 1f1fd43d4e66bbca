// The closing scene's stored data.
#pragma once

#include <array>
#include <cstdint>

#include "assets/palettes.h"

namespace assets {

extern const Palette ADVERT_PALETTE;

constexpr int BORDER_WIDTH = 30;
constexpr int BORDER_HEIGHT = 100;
// 30 x 100, row-major, no header; colours 0 and the blue-greys 145-152.
extern const std::array<uint8_t, BORDER_WIDTH * BORDER_HEIGHT> BORDER_PICTURE_LEFT;
extern const std::array<uint8_t, BORDER_WIDTH * BORDER_HEIGHT> BORDER_PICTURE_RIGHT;

// The advert text: characters 20h-59h, 00h a pause, FFh the restart (once, at the end).
constexpr int ADVERT_STREAM_BYTES = 1282;
extern const std::array<uint8_t, ADVERT_STREAM_BYTES> ADVERT_STREAM;

// 78 glyphs of 12 x 10 colour bytes for characters 20h-6Dh; 0 is the background.
constexpr int ADVERT_GLYPH_WIDTH = 12;
constexpr int ADVERT_GLYPH_HEIGHT = 10;
constexpr int ADVERT_GLYPHS = 78;
extern const std::array<uint8_t, ADVERT_GLYPHS * ADVERT_GLYPH_WIDTH * ADVERT_GLYPH_HEIGHT> ADVERT_FONT;

// Two words of 65 dots each, (x, y, z) on a grid of 10 units: point k of one morphs into point k
// of the other.
constexpr int DOT_COUNT = 65;
using DotWord = std::array<int16_t, DOT_COUNT * 3>;
extern const DotWord DOT_WORD_A;
extern const DotWord DOT_WORD_B;

// Sine of whole degrees in Q14 (16384 = 1), 0 to 449 degrees so that a cosine is entry a + 90.
extern const std::array<int16_t, 450> DEGREE_SINE;

// 55 drifting dots: texture column, texture row, columns per move.
constexpr int DRIFT_DOT_COUNT = 55;
extern const std::array<int16_t, DRIFT_DOT_COUNT * 3> DRIFT_DOTS;

}  // namespace assets
