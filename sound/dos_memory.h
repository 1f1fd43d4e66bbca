// The sound system's own memory: DOS blocks, asked for, returned and resized by paragraph.
#pragma once

#include <cstdint>

namespace sound {

// DOS 48h: true (carry) when refused; otherwise `segment` is the new block.
bool dos_allocate(uint16_t paragraphs, uint16_t& segment);
// DOS 49h on a recorded block, then forget it. A block never taken (0) is left alone, so a
// failed or absent load frees nothing.
void dos_free(uint16_t& segment);
// DOS 4Ah; the result is not examined.
void dos_resize(uint16_t segment, uint16_t paragraphs);

}  // namespace sound
