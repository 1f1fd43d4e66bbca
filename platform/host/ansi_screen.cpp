/*
 * Turns a text page into a string for a terminal, row by row, emitting a colour sequence only
 * where the attribute changes.
 */
#include "platform/host/ansi_screen.h"

#include "platform/host/cp437.h"

namespace platform::host {

namespace {

constexpr int COLUMNS = 80, ROWS = 25;
// The PC's colour order (blue is bit 0, red bit 2) in the terminal's order (red is bit 0).
constexpr int PC_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string sgr(uint8_t attribute) {
  const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
  // Attribute 1Eh has foreground 14, giving 90 + 3 = 93, and background 1, giving 40 + 4 = 44.
  const int fg_code = (fg & 8 ? 90 : 30) + PC_TO_ANSI[fg & 7];
  return "\x1b[0;" + std::to_string(fg_code) + ";" + std::to_string(40 + PC_TO_ANSI[bg]) + "m";
}

}  // namespace

std::string ansi_screen(const uint8_t* text_page, int rows) {
  std::string out;
  for (int row = 0; row < rows && row < ROWS; ++row) {
    // No attribute equals -1, so each row sets its colour anew after the reset that ended the row
    // before.
    int current = -1;
    for (int column = 0; column < COLUMNS; ++column) {
      const uint8_t code = text_page[(row * COLUMNS + column) * 2];
      const uint8_t attribute = text_page[(row * COLUMNS + column) * 2 + 1] & 0x7F;
      if (attribute != current) {
        out += sgr(attribute);
        current = attribute;
      }
      out += utf8(CP437_TO_UNICODE[code]);
    }
    out += "\x1b[0m\n";
  }
  return out;
}

int end_screen_rows(int cursor_row) { return cursor_row > 0 && cursor_row < ROWS ? cursor_row : ROWS; }

}  // namespace platform::host
