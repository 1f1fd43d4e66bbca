// art_gen: paints the stored pictures, the rotozoom texture, the emblem and the text font, and
// writes them as C++ tables (and, on request, as PNG previews in their palettes).
//
//   art_gen --source REPO --fonts DIR --out TABLES.cpp [--preview DIR]
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "assets/images.h"
#include "assets/palettes.h"
#include "assets/texts.h"
#include "tools/art/art.h"
#include "tools/art/output.h"

namespace {

struct Options {
  std::string source, fonts, out, preview;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    std::string* target = flag == "--source"    ? &options.source
                          : flag == "--fonts"   ? &options.fonts
                          : flag == "--out"     ? &options.out
                          : flag == "--preview" ? &options.preview
                                                : nullptr;
    if (target == nullptr) return false;
    *target = argv[i + 1];
  }
  return argc % 2 == 1 && !options.source.empty() && !options.fonts.empty() &&
         !options.out.empty();
}

// The title scene's picture as the screen shows it: both lines and the question mark in place.
art::Indexed title_scene(const art::Indexed& first, const art::Indexed& second,
                         const art::Indexed& question) {
  art::Indexed screen(320, 200, 0);
  auto place = [&](const art::Indexed& p, int left, int top) {
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) screen.at(left + x, top + y) = p.at(x, y);
    }
  };
  place(first, 30, 20);
  place(second, 75, 100);
  place(question, 250, 102);
  return screen;
}

// Each row twice: a caption as draw_picture_tall shows it.
art::Indexed tall(const art::Indexed& p) {
  art::Indexed out(p.width, p.height * 2, 0);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < p.width; ++x) out.at(x, y) = p.at(x, y / 2);
  }
  return out;
}

// A text in the font at a text cell, in one colour, as the text writers draw it (no jitter).
void write_text(art::Indexed& screen, const art::Indexed& font, const uint8_t* text, int column,
                int row, uint8_t colour) {
  for (; *text != '$'; ++text) {
    if (*text == '\n') {
      column = 0, ++row;
      continue;
    }
    const int glyph = *text - 0x20;
    for (int r = 0; r < 20; ++r) {
      for (int k = 0; k < 16; ++k) {
        if (font.at(k, glyph * 20 + r) != 0) screen.at(column * 16 + k, row * 20 + r) = colour;
      }
    }
    if (++column == 20) column = 0, ++row;
  }
}

// The first frame of the still rotozoom with the title text: angle 0, zoom 220, centre texel
// 120, as the rotozoomer walks the texture, and the title written over it in colour 0.
art::Indexed roto_scene(const art::Indexed& texture, const art::Indexed& font) {
  art::Indexed screen(320, 200, 0);
  const int zoom = 220, centre = 0x7800;
  const int du_dx = (256 * zoom) >> 8, dv_dy = (307 * zoom) >> 8;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int u = (centre - 160 * du_dx + (x + 1) * du_dx) & 0xFFFF;
      const int v = (centre - 100 * dv_dy + y * dv_dy) & 0xFFFF;
      screen.at(x, y) = texture.at(u >> 8, v >> 8);
    }
  }
  write_text(screen, font, assets::TITLE_TEXT, 0, 8, 0);
  return screen;
}

// The greetings scene without its spinning solid: the portrait at double size, the heading
// and the first name in the text colour.
art::Indexed greetings_scene(const art::Indexed& portrait, const art::Indexed& font) {
  art::Indexed screen(320, 200, 0);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 194; ++x) screen.at(x, y) = portrait.at(x / 2, y / 2);
  }
  write_text(screen, font, assets::GREETS_HEADING, 5, 8, 239);
  write_text(screen, font, assets::GREETINGS_LIST, 0, 9, 239);
  return screen;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: art_gen --source REPO --fonts DIR --out TABLES.cpp [--preview DIR]\n");
    return 2;
  }
  try {
    const art::FontFace sans_bold(options.fonts + "/DejaVuSans-Bold.ttf");
    const art::FontFace condensed(options.fonts + "/DejaVuSansCondensed-Bold.ttf");
    const art::Fonts fonts{sans_bold, condensed, sans_bold};

    const std::vector<art::Indexed> captions = art::make_captions(
        fonts, {{"CODE", "TORVEN", 177, 29}, {"GRAPHICS", "ELSKA", 180, 29},
                {"MUSIC", "HALDOR", 137, 28}, {"DESIGN", "VARNE", 118, 28}});
    art::Tables tables;
    tables.picture_groups = {
        {{"PIC_TITLE_1", art::make_title_line(fonts, "CaN yOu", 193, 62)},
         {"PIC_TITLE_2", art::make_title_line(fonts, "HeAr It", 174, 54)},
         {"PIC_QUESTION", art::make_question(fonts)}},
        {{"PIC_CREDIT_1", captions[0]},
         {"PIC_CREDIT_2", captions[1]},
         {"PIC_CREDIT_3", captions[2]},
         {"PIC_CREDIT_4", captions[3]}},
        {{"PIC_PORTRAIT", art::make_portrait()}}};
    tables.images = {{"TEXTURE_LOGO", art::make_texture_logo(fonts)},
                     {"SPRITE_EMBLEM", art::make_emblem()},
                     {"FONT", art::read_font_sheet(options.source + "/assets/art/font.txt")}};
    art::write_tables(tables, options.out);

    if (!options.preview.empty()) {
      const std::string dir = options.preview + "/";
      const auto& titles = tables.picture_groups[0];
      for (const auto& p : titles) {
        art::write_preview(p.picture, assets::PALETTE_TITLES, dir + p.name + ".png");
      }
      art::write_preview(title_scene(titles[0].picture, titles[1].picture, titles[2].picture),
                         assets::PALETTE_TITLES, dir + "scene_titles.png");
      for (const auto& p : tables.picture_groups[1]) {
        art::write_preview(tall(p.picture), assets::PALETTE_CUBE, dir + p.name + ".png");
      }
      const art::Indexed& portrait = tables.picture_groups[2][0].picture;
      const art::Indexed& font = tables.images[2].picture;
      art::write_preview(portrait, assets::PALETTE_PORTRAIT, dir + "PIC_PORTRAIT.png");
      art::write_preview(greetings_scene(portrait, font), assets::PALETTE_PORTRAIT,
                         dir + "scene_greetings.png");
      art::write_preview(roto_scene(tables.images[0].picture, font), assets::PALETTE_CUBE,
                         dir + "scene_title_roto.png");
      art::write_preview(tables.images[0].picture, assets::PALETTE_CUBE, dir + "TEXTURE_LOGO.png");
      art::write_preview(tables.images[1].picture, assets::PALETTE_CUBE, dir + "SPRITE_EMBLEM.png");
      art::Indexed alphabet(320, 60, 0);
      const uint8_t letters[] = "ABCDEFGHIJKLM\nNOPQRSTUVWXYZ$";
      write_text(alphabet, font, letters, 0, 0, 239);
      art::write_preview(alphabet, assets::PALETTE_PORTRAIT, dir + "FONT.png");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "art_gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
