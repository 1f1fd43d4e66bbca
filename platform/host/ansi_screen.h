// The text page shown on a modern terminal: ANSI colours, code page 437 as UTF-8. This is where
// the DOS prompt would have shown the end screen, so the page is printed down to the cursor row
// (the prompt's line) and the terminal's own prompt follows it.
#pragma once

#include <cstdint>
#include <string>

namespace platform::host {

// The rows [0, rows) of an 80x25 (character, attribute) page. Attribute bit 7 is taken as the
// blink bit and shown in its on phase; the background has eight colours, the foreground
// sixteen (bright ones as SGR 90-97). Every row ends with a colour reset and a newline.
std::string ansi_screen(const uint8_t* text_page, int rows);

// How many rows to print for a cursor on `cursor_row`: the rows above it, or the whole page
// when the cursor is on the first row or off the page.
int end_screen_rows(int cursor_row);

}  // namespace platform::host
