// The advert's text panel: a small bitmap into which the text scrolls from the right, copied into
// the texture twice a frame (once mirrored), each copy framed by a shaded strip.
#pragma once

#include <cstdint>

namespace advert {

void advance_advert_text();
void put_panel_glyph(uint8_t character);
void scroll_panel();
void copy_panel_to_texture(int texture_row);
void draw_panel_strips();
void move_panel();
// The panel's texture row p (panel_offset / 256).
int panel_row();

}  // namespace advert
