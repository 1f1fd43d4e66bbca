// The scenes built on the rotozoomer: the full-screen rotozoom with the credit captions at four
// music positions, and the pieces of the feedback tunnel (screen back into the texture, with
// the emblem stamped on top).
#pragma once

#include <cstdint>

namespace effects {

constexpr int SPRITE_X = 72;
constexpr int SPRITE_Y = 58;

void capture_screen_to_texture();  // screen columns 0-255 of rows 0-199 -> texture rows 0-199
void stamp_sprite_to_texture();    // the emblem at texel (72, 58), colour 224 transparent

// One reading of the music position; on an exact caption cue: a screen of colour 255, the
// caption, and a wait until the cue's hold row.
void check_picture_cues();

// Runs from the RotoState it finds until a reading of exactly order 5, row 58.
void roto_flash_scene();

}  // namespace effects
