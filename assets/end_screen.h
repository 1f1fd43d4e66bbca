// The text screen put up after the presentation: 25 rows x 80 cells of (character, attribute),
// the layout of the colour text page.
#pragma once

#include <array>
#include <cstdint>

namespace assets {

extern const std::array<uint8_t, 4000> END_SCREEN;

}  // namespace assets
