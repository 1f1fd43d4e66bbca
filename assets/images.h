// Headerless stored images: the rotozoom texture, the emblem sprite and the text font.
#pragma once

#include <array>
#include <cstdint>

namespace assets {

constexpr int EMBLEM_WIDTH = 103;
constexpr int EMBLEM_HEIGHT = 100;
constexpr uint8_t EMBLEM_TRANSPARENT = 224;
constexpr int FONT_GLYPHS = 60;          // characters 20h to 5Bh
constexpr int FONT_GLYPH_BYTES = 320;    // 20 rows of 16 bytes
constexpr uint8_t FONT_INK = 254;

// 256 x 256 texels, row-major: a logo within rows 21-160 and columns 3-231, elsewhere 255.
extern const std::array<uint8_t, 65536> TEXTURE_LOGO;
// 103 x 100, row-major, 224 transparent (the corners outside the circle).
extern const std::array<uint8_t, EMBLEM_WIDTH * EMBLEM_HEIGHT> SPRITE_EMBLEM;
// Glyph g (character - 20h) at byte g * 320: 20 rows of 16 bytes, 0 background, 254 ink.
extern const std::array<uint8_t, FONT_GLYPHS * FONT_GLYPH_BYTES> FONT;

}  // namespace assets
