// The text font's drawing: "glyph X" starts a letter, then 20 rows of 16 cells, '#' ink and '.'
// background; '#' lines start comments. Letters not drawn stay empty.
#include <fstream>
#include <stdexcept>
#include <string>

#include "assets/images.h"
#include "tools/art/art.h"

namespace art {

Indexed read_font_sheet(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  constexpr int CELL_W = 16, CELL_H = 20;
  Indexed sheet(CELL_W, CELL_H * assets::FONT_GLYPHS, 0);
  std::string line;
  // A row equal to CELL_H means no glyph is open, so the file must begin with a header, a comment
  // or a blank line.
  int glyph = -1, row = CELL_H;
  int line_number = 0;
  auto fail = [&](const std::string& why) {
    throw std::runtime_error(path + ":" + std::to_string(line_number) + ": " + why);
  };
  while (std::getline(in, line)) {
    ++line_number;
    // Inside a glyph this test comes first, so a line starting with '#' is ink there, not a
    // comment.
    if (row < CELL_H) {
      if (line.size() != CELL_W) fail("a glyph row has 16 cells");
      for (int x = 0; x < CELL_W; ++x) {
        if (line[x] != '#' && line[x] != '.') fail("cells are '#' or '.'");
        if (line[x] == '#') sheet.at(x, glyph * CELL_H + row) = assets::FONT_INK;
      }
      ++row;
    } else if (line.rfind("glyph ", 0) == 0 && line.size() == 7) {
      // Glyphs are stacked in one column from the space character on: 'A' (0x41) is glyph 33 and
      // fills sheet rows 660 to 679.
      glyph = line[6] - 0x20;
      if (glyph < 0 || glyph >= assets::FONT_GLYPHS) fail("no such glyph");
      row = 0;
    } else if (!line.empty() && line[0] != '#') {
      fail("expected 'glyph X', a comment or an empty line");
    }
  }
  // Catches a file that ends inside a glyph, which the loop itself can't notice.
  if (row < CELL_H) fail("the last glyph is cut short");
  return sheet;
}

}  // namespace art
