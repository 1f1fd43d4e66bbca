// The stored pictures and images, each painted by its own routine.
#pragma once

#include <string>
#include <vector>

#include "tools/art/raster.h"
#include "tools/art/text_mask.h"

namespace art {

struct Fonts {
  const FontFace& sans_bold;       // the title lettering and the logo's name
  const FontFace& sans_condensed;  // the tall title letters
  const FontFace& caption;         // the credit captions
};

Indexed make_title_line(const Fonts& fonts, const std::string& text, int width, int height);
Indexed make_question(const Fonts& fonts);
struct Caption {
  std::string role, name;
  int width, height;
};
// The credit captions, all in one letter size.
std::vector<Indexed> make_captions(const Fonts& fonts, const std::vector<Caption>& captions);
Indexed make_portrait();
Indexed make_texture_logo(const Fonts& fonts);
Indexed make_emblem();
// The text font from its drawing: 60 glyphs of 16 x 20 stacked into one 16-wide picture.
Indexed read_font_sheet(const std::string& path);

}  // namespace art
