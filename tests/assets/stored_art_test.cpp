// Every stored palette, picture, image and text against its stated sizes, counts, ranges and
// colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/images.h"
#include "assets/palettes.h"
#include "assets/pictures.h"
#include "assets/texts.h"

namespace {

using assets::Palette;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// A palette is 256 entries of three bytes, red, green, blue, so entry 64 starts at byte 192.
Rgb entry(const Palette& p, int i) { return {p[3 * i], p[3 * i + 1], p[3 * i + 2]}; }

// Colours are compared as text so that a failure prints the three numbers.
std::string show(Rgb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

struct Row {
  const char* palette;
  int index;
  Rgb colour;
};

// Spot checks at the ends of ramps and at single entries, where a shift by one entry would show.
// The ramp and cube tests below cover the entries between them.
TEST(StoredPalettes, GivenRowsAreExact) {
  const std::map<std::string, const Palette*> palettes = {
      {"objects", &assets::PALETTE_OBJECTS}, {"titles", &assets::PALETTE_TITLES},
      {"fire", &assets::PALETTE_FIRE},       {"portrait", &assets::PALETTE_PORTRAIT},
      {"cube", &assets::PALETTE_CUBE}};
  const Row rows[] = {
      {"objects", 0, {15, 0, 0}},     {"objects", 1, {53, 0, 0}},     {"objects", 64, {57, 24, 24}},
      {"objects", 127, {61, 54, 54}}, {"objects", 143, {63, 63, 63}}, {"objects", 144, {63, 63, 63}},
      {"objects", 159, {63, 63, 63}}, {"objects", 160, {60, 54, 63}}, {"objects", 175, {10, 0, 16}},
      {"objects", 176, {60, 54, 63}}, {"objects", 191, {10, 0, 16}},  {"objects", 192, {63, 58, 55}},
      {"objects", 223, {10, 8, 3}},   {"objects", 224, {0, 0, 0}},    {"objects", 231, {0, 0, 0}},
      {"objects", 232, {49, 10, 10}}, {"objects", 236, {49, 49, 10}}, {"objects", 240, {10, 49, 12}},
      {"objects", 247, {11, 10, 49}}, {"objects", 254, {49, 10, 10}}, {"objects", 255, {63, 63, 63}},
      {"titles", 0, {0, 0, 0}},       {"titles", 1, {38, 20, 46}},    {"titles", 11, {36, 36, 36}},
      {"titles", 16, {20, 20, 20}},   {"titles", 28, {3, 3, 3}},      {"titles", 255, {28, 0, 50}},
      {"fire", 0, {0, 0, 0}},         {"fire", 1, {3, 0, 0}},         {"fire", 7, {29, 0, 0}},
      {"fire", 15, {63, 0, 0}},       {"fire", 16, {63, 0, 0}},       {"fire", 64, {63, 23, 23}},
      {"fire", 100, {63, 41, 41}},    {"fire", 143, {63, 63, 63}},    {"fire", 144, {63, 63, 63}},
      {"fire", 254, {63, 63, 63}},    {"fire", 255, {0, 0, 0}},       {"portrait", 0, {0, 0, 0}},
      {"portrait", 1, {0, 0, 2}},     {"portrait", 18, {0, 0, 43}},   {"portrait", 239, {57, 57, 57}},
      {"portrait", 255, {63, 63, 63}}, {"cube", 0, {63, 63, 63}},     {"cube", 204, {0, 12, 63}},
      {"cube", 214, {0, 0, 12}},      {"cube", 215, {59, 0, 0}},      {"cube", 224, {4, 0, 0}},
      {"cube", 234, {0, 4, 0}},       {"cube", 235, {0, 0, 59}},      {"cube", 252, {17, 17, 17}},
      {"cube", 253, {15, 15, 15}},    {"cube", 254, {4, 4, 4}},       {"cube", 255, {0, 0, 0}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(show(entry(*palettes.at(row.palette), row.index)), show(row.colour))
        << row.palette << " entry " << row.index;
  }
  for (const auto& [name, palette] : palettes) {
    // 768 is 256 entries times three components; 63 is the top of the VGA's six-bit colour range.
    for (int i = 0; i < 768; ++i) EXPECT_LE((*palette)[i], 63) << name << " byte " << i;
  }
}

// Each loop compares an entry with the one before it and therefore starts at the second entry of
// its ramp. That keeps the jump from one ramp's dark end to the next one's light end out of the
// comparison, as from 175 to 176.
TEST(StoredPalettes, RampsRunTheStatedWay) {
  // Objects 1-143: red from 53 to 63 and green = blue from 0 to 63, never falling.
  for (int i = 2; i <= 143; ++i) {
    const Rgb a = entry(assets::PALETTE_OBJECTS, i - 1), b = entry(assets::PALETTE_OBJECTS, i);
    EXPECT_TRUE(b.r >= a.r && b.g >= a.g && b.g == b.b) << "objects " << i;
  }
  // Violets and orange-brown from light to dark; greys of the titles from 11 down to 28.
  for (int first : {160, 176, 192}) {
    // The ramp at 192 is 32 entries long and ends at 223; the other two have 16 entries, 160-175
    // and 176-191.
    const int last = first == 192 ? 223 : first + 15;
    for (int i = first + 1; i <= last; ++i) {
      const Rgb a = entry(assets::PALETTE_OBJECTS, i - 1), b = entry(assets::PALETTE_OBJECTS, i);
      EXPECT_TRUE(b.r + b.g + b.b < a.r + a.g + a.b) << "objects " << i;
    }
  }
  for (int i = 12; i <= 28; ++i) {
    const Rgb a = entry(assets::PALETTE_TITLES, i - 1), b = entry(assets::PALETTE_TITLES, i);
    EXPECT_TRUE(b.r < a.r && b.r == b.g && b.g == b.b) << "titles " << i;
  }
  // The fire: G = B rising from 0 to 63 over 16-143, about one step every two entries.
  for (int i = 17; i <= 143; ++i) {
    const Rgb a = entry(assets::PALETTE_FIRE, i - 1), b = entry(assets::PALETTE_FIRE, i);
    // Green climbs 63 in 127 steps, so equal neighbours are allowed, but a jump of two or a fall
    // is not.
    EXPECT_TRUE(b.r == 63 && b.g == b.b && b.g - a.g >= 0 && b.g - a.g <= 1) << "fire " << i;
  }
  // The portrait's blue ramp.
  for (int i = 2; i <= 18; ++i) {
    const Rgb a = entry(assets::PALETTE_PORTRAIT, i - 1), b = entry(assets::PALETTE_PORTRAIT, i);
    EXPECT_TRUE(b.r == 0 && b.g == 0 && b.b > a.b) << "portrait " << i;
  }
}

// Entries 0 to 214 read as three base-6 digits, red the highest, each digit picking a level from
// bright to dark. Entry 204 is 5 * 36 + 4 * 6 + 0, which gives 0, 12, 63. The 216th combination,
// black, is left out here: entry 215 already starts the red ramp.
TEST(StoredPalettes, CubeFollowsItsRuleEverywhere) {
  const int levels[6] = {63, 51, 38, 25, 12, 0};
  const int primaries[10] = {59, 55, 46, 42, 34, 29, 21, 17, 8, 4};
  // The greys match the primaries except at the ninth step, 15 instead of 8, which is entry 253.
  const int greys[10] = {59, 55, 46, 42, 34, 29, 21, 17, 15, 4};
  for (int i = 0; i <= 214; ++i) {
    EXPECT_EQ(entry(assets::PALETTE_CUBE, i), (Rgb{levels[i / 36], levels[(i / 6) % 6], levels[i % 6]}))
        << i;
  }
  // Four ramps of ten follow the cube: red from 215, green from 225, blue from 235 and grey from
  // 245. They end at 254; entry 255 is checked among the given rows.
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(entry(assets::PALETTE_CUBE, 215 + k), (Rgb{primaries[k], 0, 0}));
    EXPECT_EQ(entry(assets::PALETTE_CUBE, 225 + k), (Rgb{0, primaries[k], 0}));
    EXPECT_EQ(entry(assets::PALETTE_CUBE, 235 + k), (Rgb{0, 0, primaries[k]}));
    EXPECT_EQ(entry(assets::PALETTE_CUBE, 245 + k), (Rgb{greys[k], greys[k], greys[k]}));
  }
}

struct StoredPicture {
  const char* name;
  const uint8_t* picture;
  int width, height;
};

// The order matters: the test of back-to-back groups picks neighbours by their index in this list.
std::vector<StoredPicture> pictures() {
  return {{"title 1", assets::PIC_TITLE_1, 193, 62},   {"title 2", assets::PIC_TITLE_2, 174, 54},
          {"question", assets::PIC_QUESTION, 12, 47},  {"credit 1", assets::PIC_CREDIT_1, 177, 29},
          {"credit 2", assets::PIC_CREDIT_2, 180, 29}, {"credit 3", assets::PIC_CREDIT_3, 137, 28},
          {"credit 4", assets::PIC_CREDIT_4, 118, 28}, {"portrait", assets::PIC_PORTRAIT, 97, 100}};
}

// Counts how often each colour index occurs. A picture starts with a width byte and a height byte,
// and its pixels follow row by row from byte 2.
std::map<int, int> histogram(const uint8_t* picture) {
  std::map<int, int> counts;
  for (int i = 0; i < picture[0] * picture[1]; ++i) ++counts[picture[2 + i]];
  return counts;
}

TEST(StoredPictures, SizesAndBackToBackGroups) {
  const std::vector<StoredPicture> all = pictures();
  for (const StoredPicture& p : all) {
    EXPECT_EQ(p.picture[0], p.width) << p.name;
    EXPECT_EQ(p.picture[1], p.height) << p.name;
  }
  // Within a group each picture starts where the one before it ends.
  for (size_t i : {0u, 1u, 3u, 4u, 5u}) {
    // Indices 0 and 1 tie the two titles and the question mark together, 3 to 5 the four credits.
    // 2 and 6 are left out because a group ends there. Title 2, for example, must start 2 + 193 *
    // 62 = 11968 bytes after title 1.
    EXPECT_EQ(all[i + 1].picture, all[i].picture + 2 + all[i].width * all[i].height)
        << all[i + 1].name;
  }
}

TEST(StoredPictures, ColoursAreThoseOfTheirPalettes) {
  for (const StoredPicture& p : pictures()) {
    const std::map<int, int> counts = histogram(p.picture);
    const std::string name = p.name;
    // rfind with position 0 tests whether the name begins with "credit".
    if (name.rfind("credit", 0) == 0) {
      // Exactly two colours, so the captions have no softened edges; 255 is the one the caption
      // test below takes as paper.
      EXPECT_EQ(counts.size(), 2u) << name;
      EXPECT_GT(counts.count(204), 0u) << name;
      EXPECT_GT(counts.count(255), 0u) << name;
    } else if (name != "portrait") {
      // Title lettering: black and the greys, with the edges fading through several of them.
      for (const auto& [colour, n] : counts) {
        // 11 to 28 is the run of greys that the ramp test checks in the titles palette.
        EXPECT_TRUE(colour == 0 || (colour >= 11 && colour <= 28)) << name << " uses " << colour;
      }
      EXPECT_GE(counts.size(), 10u) << name;
    }
  }
  // The portrait: black and white the two most frequent, the blue ramp its background.
  std::map<int, int> counts = histogram(assets::PIC_PORTRAIT);
  std::vector<std::pair<int, int>> by_count;
  // The count goes first in the pair so that sorting orders by frequency; the reverse iterators
  // put the most frequent colour in front.
  for (const auto& [colour, n] : counts) by_count.push_back({n, colour});
  std::sort(by_count.rbegin(), by_count.rend());
  ASSERT_GE(by_count.size(), 3u);
  // Compared as sets, so it does not matter which of the two leads.
  EXPECT_EQ((std::set<int>{by_count[0].second, by_count[1].second}), (std::set<int>{0, 255}));
  int blue = 0;
  for (int i = 1; i <= 18; ++i) blue += counts[i];
  // More than a fifth of the picture, 1940 of its 9700 pixels, must come from the ramp at entries
  // 1 to 18.
  EXPECT_GT(blue, 97 * 100 / 5);
}

// The portrait is drawn at the screen's left edge with black beyond its right one: its ground
// darkens into black at both sides, so that neither shows as an edge.
TEST(StoredPictures, PortraitGroundFadesToBlackAtBothSides) {
  const uint8_t* p = assets::PIC_PORTRAIT;
  const int width = p[0], height = p[1];
  // The mean blue of a column, looked up through the palette because the pixels are only indices;
  // the + 2 picks the blue byte of an entry.
  auto blue_of_column = [&](int x) {
    int sum = 0;
    for (int y = 0; y < height; ++y) sum += assets::PALETTE_PORTRAIT[3 * p[2 + y * width + x] + 2];
    return sum / height;
  };
  for (int y = 0; y < height; ++y) {
    EXPECT_EQ(p[2 + y * width], 0) << "left column, row " << y;
    EXPECT_EQ(p[2 + y * width + width - 1], 0) << "right column, row " << y;
  }
  // Towards each edge the ground's blue falls off gradually, column by column.
  for (int x = 1; x < 8; ++x) {
    // Both sides are walked from the edge inwards: for x = 1 column 0 is held against column 1,
    // and column 96 against 95. The + 1 lets a column be slightly brighter than its inner
    // neighbour, since the ground need not fall evenly.
    EXPECT_LE(blue_of_column(x - 1), blue_of_column(x) + 1) << "column " << x;
    EXPECT_LE(blue_of_column(width - x), blue_of_column(width - 1 - x) + 1) << "column " << width - x;
  }
}

// Columns of ink of the rows top..bottom of a picture: first and last, or -1 when none.
std::pair<int, int> ink_columns(const uint8_t* picture, int top, int bottom, int paper) {
  int left = -1, right = -1;
  for (int y = top; y <= bottom; ++y) {
    for (int x = 0; x < picture[0]; ++x) {
      if (picture[2 + y * picture[0] + x] != paper) {
        if (left < 0 || x < left) left = x;
        right = std::max(right, x);
      }
    }
  }
  return {left, right};
}

TEST(StoredPictures, CaptionsAreTwoCentredLines) {
  for (const StoredPicture& p : pictures()) {
    if (std::string(p.name).rfind("credit", 0) != 0) continue;
    // Rows with ink form exactly two bands, separated by empty rows.
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < p.height; ++y) {
      const bool ink = ink_columns(p.picture, y, y, 255).first >= 0;
      // A band opens when an inked row does not directly follow the last band's end; otherwise the
      // next line extends that band. Ink on rows 3-10 and 15-22 would give the bands (3, 10) and
      // (15, 22).
      if (ink && (bands.empty() || bands.back().second != y - 1)) bands.push_back({y, y});
      if (ink) bands.back().second = y;
    }
    ASSERT_EQ(bands.size(), 2u) << p.name;
    for (const auto& [top, bottom] : bands) {
      const auto [left, right] = ink_columns(p.picture, top, bottom, 255);
      // Compares the left margin with the right one. With a width of 177 and ink from column 20 to
      // 155 the margins are 20 and 21, within the allowed difference of 2.
      EXPECT_LE(std::abs(left - (p.width - 1 - right)), 2) << p.name << " line at row " << top;
    }
  }
}

// Outside rows 21-160 and columns 3-231 the texture must hold only 255; inside, anything else
// counts as ink and widens the bounds found so far.
TEST(StoredImages, TextureLogoStaysInItsArea) {
  int inside_ink = 0;
  // The bounds start outside the texture, so the first inked texel replaces all four, and a
  // texture without ink fails the checks at the end.
  int top = 256, bottom = -1, left = 256, right = -1;
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) {
      const uint8_t t = assets::TEXTURE_LOGO[v * 256 + u];
      const bool in_area = v >= 21 && v <= 160 && u >= 3 && u <= 231;
      if (!in_area) {
        EXPECT_EQ(t, 255) << "texel " << u << "," << v;
      } else if (t != 255) {
        ++inside_ink;
        top = std::min(top, v), bottom = std::max(bottom, v);
        left = std::min(left, u), right = std::max(right, u);
      }
    }
  }
  // The logo fills its area rather than sitting small in it.
  EXPECT_GT(inside_ink, 140 * 229 / 3);
  // The ink must come within 4 rows of the area's top, 5 of its bottom and 7 columns of either
  // side.
  EXPECT_LE(top, 25);
  EXPECT_GE(bottom, 155);
  EXPECT_LE(left, 10);
  EXPECT_GE(right, 224);
}

// Measures the outline row by row, comparing each row's half width with that of the row above.
TEST(StoredImages, EmblemIsARoundWithTransparentCorners) {
  const int w = assets::EMBLEM_WIDTH, h = assets::EMBLEM_HEIGHT;
  auto at = [&](int x, int y) { return assets::SPRITE_EMBLEM[y * w + x]; };
  for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
    EXPECT_EQ(at(x, y), assets::EMBLEM_TRANSPARENT);
  }
  // Every row is transparent, then one unbroken opaque run, then transparent again: the run
  // widest in the middle rows, narrowing to the top and bottom, centred.
  int previous_half = 0;
  for (int y = 0; y < h; ++y) {
    int first = -1, last = -1, opaque = 0;
    for (int x = 0; x < w; ++x) {
      if (at(x, y) != assets::EMBLEM_TRANSPARENT) {
        if (first < 0) first = x;
        last = x, ++opaque;
      }
    }
    // Stops the test at a row with no opaque pixel, since the width and centring below are worked
    // out from first and last.
    ASSERT_GE(first, 0) << "row " << y;
    // The count equals the span only when nothing between the ends is transparent: first 10 and
    // last 20 need 11 opaque pixels.
    EXPECT_EQ(opaque, last - first + 1) << "transparent hole in row " << y;
    EXPECT_LE(std::abs(first - (w - 1 - last)), 1) << "row " << y;
    const int half = (last - first + 1) / 2;
    // Above the middle a row may not be narrower than the one before, below it not wider. Equal
    // widths pass, as a round has runs of them, and the middle row itself is held to neither rule.
    if (y < h / 2) {
      EXPECT_GE(half, previous_half) << "row " << y;
    } else if (y > h / 2) {
      EXPECT_LE(half, previous_half) << "row " << y;
    }
    previous_half = half;
  }
  int widest = 0;
  for (int x = 0; x < w; ++x) widest += at(x, h / 2) != assets::EMBLEM_TRANSPARENT;
  // The middle row must nearly fill the sprite's width, so a small round in a large frame fails.
  EXPECT_GE(widest, w - 2);
}

TEST(StoredImages, FontHasInkOnlyInTheLetters) {
  std::map<char, int> widths;
  for (int g = 0; g < assets::FONT_GLYPHS; ++g) {
    // Glyphs follow the character codes from the space on, so 'A' (0x41) is glyph 33.
    const char c = static_cast<char>(0x20 + g);
    const bool letter = c >= 'A' && c <= 'Z';
    int ink = 0, left = 16, right = -1;
    for (int r = 0; r < 20; ++r) {
      for (int k = 0; k < 16; ++k) {
        // A glyph is 20 rows of 16 bytes, one byte for each pixel, with zero as no ink.
        const uint8_t b = assets::FONT[g * assets::FONT_GLYPH_BYTES + r * 16 + k];
        if (b == 0) continue;
        EXPECT_EQ(b, assets::FONT_INK) << c;
        // Row 0 and column 0 stay blank, which keeps a gap between neighbouring glyphs drawn cell
        // against cell.
        EXPECT_TRUE(k >= 1 && k <= 15 && r >= 1 && r <= 19) << c << " ink at " << k << "," << r;
        ++ink, left = std::min(left, k), right = std::max(right, k);
      }
    }
    if (letter) {
      EXPECT_GT(ink, 40) << c;
      widths[c] = right - left + 1;
    } else {
      EXPECT_EQ(ink, 0) << "glyph " << g;
    }
  }
  for (const auto& [c, width] : widths) {
    // Requires the "I" to be strictly narrower than the other letters, so the widths must differ
    // by letter and not be padded to one size.
    if (c != 'I') {
      EXPECT_LT(widths['I'], width) << c;
    }
  }
}

// A stored text up to and including its "$".
std::string text_of(const uint8_t* text) {
  std::string s;
  // The loop stops at the "$" without adding it, so the lengths checked below do not count it.
  for (const uint8_t* p = text; *p != '$'; ++p) s += static_cast<char>(*p);
  return s;
}

// The characters a stored text may use: line breaks and the codes from space to 0x5B, without "$"
// because that ends a text.
bool writable(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == '\n' || (c >= 0x20 && c <= 0x5B && c != '$'); });
}

TEST(StoredTexts, TitleHeadingAndDedication) {
  EXPECT_EQ(text_of(assets::TITLE_TEXT), std::string(" A ") + assets::MAKERS_NAME + " PRODUCTION");
  // Three characters of " A ", five of the name and eleven of " PRODUCTION" make 19, the same
  // limit the dedication's last row has.
  EXPECT_EQ(text_of(assets::TITLE_TEXT).size(), 19u);
  EXPECT_EQ(std::strlen(assets::MAKERS_NAME), 5u);
  EXPECT_EQ(text_of(assets::GREETS_HEADING), "GREETS");

  const std::string dedication = text_of(assets::DEDICATION_TEXT);
  EXPECT_TRUE(writable(dedication));
  ASSERT_EQ(dedication[0], '\n');
  // Rows 1 to 8, each at most 19 characters, the last one written; an empty row between any two
  // lines. A row of 19 followed by a line break would leave a row empty: the writer wraps after
  // 19 by itself.
  std::vector<std::string> rows;
  // Starts after the leading line break, so rows[0] is the text's row 1. The loop cuts at each
  // later break, and what follows the last one is added after it.
  size_t start = 1;
  for (size_t nl; (nl = dedication.find('\n', start)) != std::string::npos; start = nl + 1) {
    rows.push_back(dedication.substr(start, nl - start));
  }
  rows.push_back(dedication.substr(start));
  ASSERT_EQ(rows.size(), 8u);
  int lines = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    EXPECT_LE(rows[r].size(), r + 1 < rows.size() ? 18u : 19u) << rows[r];
    if (rows[r].empty()) continue;
    ++lines;
    // The first row has none above it to look at; each later written row needs an empty one
    // directly above.
    if (r > 0) {
      EXPECT_TRUE(rows[r - 1].empty()) << "no empty row above " << rows[r];
    }
  }
  EXPECT_FALSE(rows.back().empty());
  EXPECT_GE(lines, 3);
}

// Entries have a fixed size: 18 characters with the name pushed to the right by spaces, then "$".
// A name of six letters thus has twelve spaces before it.
TEST(StoredTexts, GreetingsListLayout) {
  const uint8_t* list = assets::GREETINGS_LIST;
  std::set<std::string> names;
  for (int e = 0; e < assets::GREETINGS_ENTRIES; ++e) {
    const uint8_t* entry = list + e * assets::GREETINGS_ENTRY_BYTES;
    ASSERT_EQ(entry[18], '$') << "entry " << e;
    const std::string padded(entry, entry + 18);
    const size_t first = padded.find_first_not_of(' ');
    // An entry of spaces alone would leave no name to cut out, so the test stops there.
    ASSERT_NE(first, std::string::npos) << "entry " << e;
    const std::string name = padded.substr(first);
    EXPECT_NE(name.back(), ' ') << "entry " << e << " is not right-aligned";
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return c == ' ' || (c >= 'A' && c <= 'Z'); }))
        << name;
    // insert reports false in second when the name is already in the set, which is how a repeated
    // greeting shows up.
    EXPECT_TRUE(names.insert(name).second) << name << " twice";
  }
  // A zero byte must follow the last entry directly, so GREETINGS_ENTRIES has to change together
  // with the list.
  EXPECT_EQ(list[assets::GREETINGS_ENTRIES * assets::GREETINGS_ENTRY_BYTES], 0);
}

}  // namespace
