#include "advert/panel.h"

#include <cstring>

#include "advert/advert_state.h"
#include "assets/advert.h"

namespace advert {

namespace {

constexpr uint8_t PAUSE = 0x00;
constexpr uint8_t RESTART = 0xFF;
constexpr int MARGIN_COLUMN = 205;      // new glyphs appear in the hidden margin
constexpr int VISIBLE_COLUMNS = 200;
constexpr int TEXTURE_COLUMN = 25;
constexpr int SCROLL_STEP = 4;
constexpr int SCROLL_RUN = 2200;        // rows 1-10 of the panel, moved as one run
constexpr int TOP_ROW = 110, BOTTOM_ROW = 150;

// One colour per row: a bar black at its edges and brightest grey in its middle.
constexpr uint8_t PANEL_STRIPS[13] = {250, 0, 255, 254, 253, 252, 251, 252, 253, 254, 255, 0, 250};

void fill_texture_row(int texture_row, uint8_t colour) {
  uint8_t* row = state().texture + static_cast<uint16_t>(texture_row * 256 + TEXTURE_COLUMN);
  std::memset(row, colour, VISIBLE_COLUMNS);
}

void draw_strip(int first_strip_row, int texture_row) {
  for (int r = 0; r < 12; ++r) fill_texture_row(texture_row + r, PANEL_STRIPS[first_strip_row + r]);
}

}  // namespace

int panel_row() { return state().panel_offset / 256; }

void advance_advert_text() {
  AdvertState& s = state();
  if (s.pause_counter != 0) {
    --s.pause_counter;
    return;
  }
  uint8_t b = assets::ADVERT_STREAM[s.stream_position++];
  if (b == PAUSE) {
    s.pause_counter = PAUSE_PASSES;
    return;
  }
  if (b == RESTART) {
    s.stream_position = 0;
    b = assets::ADVERT_STREAM[s.stream_position++];  // printed whatever it is
  }
  put_panel_glyph(b);
}

void put_panel_glyph(uint8_t character) {
  // Characters past the font's last glyph would read outside it; the stored stream has none.
  const int glyph = (character - 0x20) & 0xFF;
  if (glyph >= assets::ADVERT_GLYPHS) return;
  const uint8_t* source =
      assets::ADVERT_FONT.data() + glyph * assets::ADVERT_GLYPH_WIDTH * assets::ADVERT_GLYPH_HEIGHT;
  for (int r = 0; r < assets::ADVERT_GLYPH_HEIGHT; ++r)
    std::memcpy(&state().panel[static_cast<size_t>((1 + r) * PANEL_COLUMNS + MARGIN_COLUMN)],
                source + r * assets::ADVERT_GLYPH_WIDTH, assets::ADVERT_GLYPH_WIDTH);
}

void scroll_panel() {
  AdvertState& s = state();
  if (s.pause_counter != 0) return;
  // One forward copy: each row's last four bytes take the first four of the row below.
  uint8_t* run = &s.panel[PANEL_COLUMNS];
  for (int i = 0; i < SCROLL_RUN; ++i) run[i] = run[i + SCROLL_STEP];
}

void copy_panel_to_texture(int texture_row) {
  AdvertState& s = state();
  for (int r = 0; r < PANEL_ROWS; ++r) {
    uint8_t* row = s.texture + static_cast<uint16_t>((texture_row + r) * 256 + TEXTURE_COLUMN);
    std::memcpy(row, &s.panel[static_cast<size_t>(r * PANEL_COLUMNS)], VISIBLE_COLUMNS);
  }
}

void draw_panel_strips() {
  const int p = panel_row();
  draw_strip(0, 168 - p);   // strip A, above the mirrored copy
  draw_strip(1, p + 12);    // strip B, below the panel copy
}

void move_panel() {
  AdvertState& s = state();
  int p = panel_row();
  if (s.panel_direction == 0) {
    --p;
    if (p == TOP_ROW) s.panel_direction = 1;
  } else {
    ++p;
    if (p == BOTTOM_ROW) s.panel_direction = 0;
  }
  s.panel_offset = static_cast<uint16_t>(p * 256);
}

}  // namespace advert
