// The primitives every scene uses: frame copies, the retrace wait and the colour registers.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace effects {

void present_frame();              // FrameBuffer -> screen
void grab_screen();                // screen -> FrameBuffer
void clear_frame(uint8_t value);   // fill the FrameBuffer (its tail is left alone)
void wait_retrace();               // returns at the start of the next retrace interval

void set_palette(platform::FarPtr palette);  // 768 bytes at a far address, entry 0 first
void set_colour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void set_border(uint8_t colour);

}  // namespace effects
