// The 8x16 text-mode font: one glyph of 16 rows per code-page-437 character, the leftmost pixel
// of a row in bit 7. Made at build time from a console font package, so the binaries read no
// font file when they run.
#pragma once

#include <array>
#include <cstdint>

namespace platform::host {

constexpr int GLYPH_WIDTH = 8;
constexpr int GLYPH_HEIGHT = 16;
using Glyph = std::array<uint8_t, GLYPH_HEIGHT>;

extern const std::array<Glyph, 256> CONSOLE_FONT;

}  // namespace platform::host
