// The closing scene's stored data against the facts the scene relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "assets/advert.h"

namespace {

// In the stream 0x00 ends a page and 0xFF restarts the text. The last two bytes are pinned as that
// pair, so the final page is closed before the restart and the loop below collects it too.
TEST(AdvertData, StreamHasItsSizePausesAndOneRestartAtTheEnd) {
  const auto& s = assets::ADVERT_STREAM;
  EXPECT_EQ(s[0], ' ');
  EXPECT_EQ(std::count(s.begin(), s.end(), 0x00), 35);
  EXPECT_EQ(std::count(s.begin(), s.end(), 0xFF), 1);
  EXPECT_EQ(s[s.size() - 2], 0x00);
  EXPECT_EQ(s[s.size() - 1], 0xFF);
  // Pages between pauses: characters 20h-59h only, 24 long or longer ones up to 132.
  std::string page;
  std::vector<std::string> pages;
  // Stops one byte short of the end, because the 0xFF there is no text and would fail the upper
  // bound of 0x59.
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] == 0x00) {
      pages.push_back(page);
      page.clear();
    } else {
      EXPECT_GE(s[i], 0x20) << i;
      EXPECT_LE(s[i], 0x59) << i;
      page.push_back(static_cast<char>(s[i]));
    }
  }
  // An assertion that stops the test, since pages.back() on an empty vector is undefined.
  ASSERT_EQ(pages.size(), 35u);
  EXPECT_EQ(pages.back(), "STILL THERE?                  TEXT RESTARTS NOW...");
  int short_pages = 0;
  for (const std::string& p : pages) {
    EXPECT_GE(p.size(), 24u) << p;
    EXPECT_LE(p.size(), 132u) << p;
    short_pages += p.size() == 24;
  }
  // 35 / 2 is 17, so at least 18 pages have to be short ones.
  EXPECT_GT(short_pages, 35 / 2);
}

// The table holds sines scaled by 16384 and rounded down: 225 degrees gives -11585.2, stored as
// -11586. Entries from 360 on repeat the start, so a cosine read at angle + 90 needs no wrap up to
// 359 + 90 = 449.
TEST(AdvertData, DegreeSineMatchesItsTellingEntries) {
  const std::pair<int, int16_t> entries[] = {{0, 0},       {1, 285},     {30, 8192},   {45, 11585},
                                             {90, 16384},  {89, 16381},  {91, 16381},  {180, -1},
                                             {225, -11586}, {270, -16384}, {359, -286}, {360, 0},
                                             {449, 16381}};
  for (auto [degree, value] : entries) EXPECT_EQ(assets::DEGREE_SINE[static_cast<size_t>(degree)], value) << degree;
}

TEST(AdvertData, DotWordsLieOnTheirGridAndMorphWithinSixtyUnits) {
  for (const auto* word : {&assets::DOT_WORD_A, &assets::DOT_WORD_B}) {
    // Both start outside the range of the coordinates, so the first dot replaces them.
    int16_t lo = 1000, hi = -1000;
    for (int k = 0; k < assets::DOT_COUNT; ++k) {
      const int16_t x = (*word)[3 * k], y = (*word)[3 * k + 1], z = (*word)[3 * k + 2];
      // The remainder of a negative multiple is 0 as well, so -90 passes like 90.
      EXPECT_EQ(x % 10, 0);
      EXPECT_TRUE(y == -20 || y == -10 || y == 0 || y == 10 || y == 20) << y;
      EXPECT_EQ(z, 0);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    if (word == &assets::DOT_WORD_A) {
      EXPECT_EQ(lo, -90);
      EXPECT_EQ(hi, 90);
    } else {
      EXPECT_EQ(lo, -140);
      EXPECT_EQ(hi, 130);
    }
  }
  // Compares the same coordinate of the same dot in both words, as the morph moves it. At one unit
  // every fifth frame, 60 units take 300 frames, well within the 500 before the morph turns round.
  for (size_t i = 0; i < assets::DOT_WORD_A.size(); ++i)
    EXPECT_LE(std::abs(assets::DOT_WORD_A[i] - assets::DOT_WORD_B[i]), 60) << i;
  // No two dots of a word in one place: every dot shows.
  for (const auto* word : {&assets::DOT_WORD_A, &assets::DOT_WORD_B})
    for (int a = 0; a < assets::DOT_COUNT; ++a)
      for (int b = a + 1; b < assets::DOT_COUNT; ++b)
        EXPECT_FALSE((*word)[3 * a] == (*word)[3 * b] && (*word)[3 * a + 1] == (*word)[3 * b + 1]);
}

// Each dot is a triple of x, y and speed. From dot 28 on, a dot is the twin of the one 28 places
// earlier, with the same x and speed but a y in the lower band.
TEST(AdvertData, DriftDotsKeepTheirBoundsAndTwins) {
  const auto& d = assets::DRIFT_DOTS;
  EXPECT_EQ((std::array<int16_t, 3>{d[0], d[1], d[2]}), (std::array<int16_t, 3>{63, 19, 10}));
  // Offset 84 is 3 * 28, the twin of dot 0.
  EXPECT_EQ((std::array<int16_t, 3>{d[84], d[85], d[86]}), (std::array<int16_t, 3>{63, 169, 10}));
  for (int i = 0; i < assets::DRIFT_DOT_COUNT; ++i) {
    const int16_t x = d[3 * i], y = d[3 * i + 1], speed = d[3 * i + 2];
    EXPECT_GE(x, 60);
    EXPECT_LE(x, 71);
    EXPECT_GE(speed, 1);
    EXPECT_LE(speed, 14);
    if (i < 28) {
      EXPECT_GE(y, 7);
      EXPECT_LE(y, 72);
    } else {
      EXPECT_GE(y, 152);
      EXPECT_LE(y, 199);
      EXPECT_EQ(x, d[3 * (i - 28)]);
      EXPECT_EQ(speed, d[3 * (i - 28) + 2]);
    }
  }
}

TEST(AdvertData, PaletteAndPicturesUseTheColoursTheSceneRelies) {
  const auto& p = assets::ADVERT_PALETTE;
  auto rgb = [&](int i) { return std::array<int, 3>{p[3 * i], p[3 * i + 1], p[3 * i + 2]}; };
  EXPECT_EQ(rgb(0), (std::array<int, 3>{0, 0, 14}));
  EXPECT_EQ(rgb(16), (std::array<int, 3>{0, 0, 63}));
  EXPECT_EQ(rgb(20), (std::array<int, 3>{0, 0, 31}));
  EXPECT_EQ(rgb(48), (std::array<int, 3>{63, 54, 54}));
  EXPECT_EQ(rgb(55), (std::array<int, 3>{63, 0, 0}));
  EXPECT_EQ(rgb(63), (std::array<int, 3>{0, 0, 0}));
  for (int black : {224, 250, 255}) EXPECT_EQ(rgb(black), (std::array<int, 3>{0, 0, 0}));
  // The panel's strips run through 254, 253, 252 and 251 and back, so these two entries are the
  // dark rim and the bright middle of a bar.
  EXPECT_EQ(rgb(251), (std::array<int, 3>{54, 54, 54}));
  EXPECT_EQ(rgb(254), (std::array<int, 3>{24, 24, 24}));
  // The VGA palette takes six bits per component.
  for (uint8_t v : p) EXPECT_LE(v, 63);
  for (const auto* picture : {&assets::BORDER_PICTURE_LEFT, &assets::BORDER_PICTURE_RIGHT})
    for (uint8_t v : *picture) EXPECT_TRUE(v == 0 || (v >= 145 && v <= 152)) << int(v);
  // The font: ink in the reds 50-60 only, within glyph columns 0-9, and "?" stays empty.
  for (int g = 0; g < assets::ADVERT_GLYPHS; ++g)
    for (int r = 0; r < assets::ADVERT_GLYPH_HEIGHT; ++r)
      for (int c = 0; c < assets::ADVERT_GLYPH_WIDTH; ++c) {
        // Glyphs are stored one after another, 10 rows of 12 bytes each: glyph 31, row 2, column 3
        // lies at (310 + 2) * 12 + 3 = 3747.
        const uint8_t v = assets::ADVERT_FONT[static_cast<size_t>((g * 10 + r) * 12 + c)];
        if (v == 0) continue;
        EXPECT_GE(v, 50);
        EXPECT_LE(v, 60);
        EXPECT_LE(c, 9);
        // Glyph 0 is the space, so '?' is glyph 31; the one in the last page's text therefore
        // shows as a gap.
        EXPECT_NE(g, '?' - 0x20);
      }
}

}  // namespace
