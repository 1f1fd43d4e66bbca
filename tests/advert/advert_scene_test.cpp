// The closing scene's rules: text pacing, panel motion, the background's walk and bounce, the
// ball word's turn and morph, the dots, and the music conditions of the main loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "advert/advert_scene.h"
#include "advert/advert_state.h"
#include "advert/background.h"
#include "advert/ball_word.h"
#include "advert/panel.h"
#include "assets/advert.h"
#include "platform/machine.h"

namespace {

class AdvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    advert::reset_state();
    texture.assign(65536, 0);
    screen.assign(64000, 0);
    advert::state().texture = texture.data();
    advert::state().screen = screen.data();
  }
  std::vector<uint8_t> texture, screen;
};

size_t first_pause() {
  for (size_t i = 0; i < assets::ADVERT_STREAM.size(); ++i)
    if (assets::ADVERT_STREAM[i] == 0) return i;
  return 0;
}

TEST_F(AdvertTest, APauseHoldsTheScrollForSixtyPassesThenReadsOn) {
  auto& s = advert::state();
  s.stream_position = static_cast<uint16_t>(first_pause());
  advert::advance_advert_text();  // reads the pause byte
  EXPECT_EQ(s.pause_counter, 60);
  for (int pass = 0; pass < 59; ++pass) advert::advance_advert_text();
  EXPECT_EQ(s.pause_counter, 1);
  s.panel[1 * 220 + 4] = 77;
  advert::scroll_panel();  // still paused: nothing moves
  EXPECT_EQ(s.panel[1 * 220 + 4], 77);
  const uint16_t before = s.stream_position;
  advert::advance_advert_text();  // 1 -> 0, no byte read
  EXPECT_EQ(s.pause_counter, 0);
  EXPECT_EQ(s.stream_position, before);
  advert::advance_advert_text();
  EXPECT_EQ(s.stream_position, before + 1);
}

TEST_F(AdvertTest, RestartPrintsTheFirstByteAtOnce) {
  auto& s = advert::state();
  s.stream_position = assets::ADVERT_STREAM_BYTES - 1;  // the restart byte
  for (int r = 1; r <= 10; ++r) s.panel[static_cast<size_t>(r * 220 + 205)] = 9;
  advert::advance_advert_text();
  EXPECT_EQ(s.stream_position, 1);
  for (int r = 1; r <= 10; ++r) EXPECT_EQ(s.panel[static_cast<size_t>(r * 220 + 205)], 0);  // a space
}

TEST_F(AdvertTest, ScrollMovesFourColumnsAndPullsFromTheRowBelow) {
  auto& s = advert::state();
  for (int c = 0; c < 4; ++c) s.panel[static_cast<size_t>(2 * 220 + c)] = static_cast<uint8_t>(10 + c);
  s.panel[1 * 220 + 10] = 42;
  advert::scroll_panel();
  EXPECT_EQ(s.panel[1 * 220 + 6], 42);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(s.panel[static_cast<size_t>(1 * 220 + 216 + c)], 10 + c);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(s.panel[static_cast<size_t>(10 * 220 + 216 + c)], 0);  // row 11 is zero
}

// The stream played from its start as the scene plays it: at every pause that ends a short page,
// the page's ink sits in the middle of the window (panel columns 0-199), to within five columns
// (half a cell, and a narrow last glyph). The page's 24 cells start at column 13; what lies
// left of them came before the page.
TEST_F(AdvertTest, ShortPagesStandCentredInTheWindow) {
  auto& s = advert::state();
  std::vector<size_t> page_lengths;
  size_t length = 0;
  for (uint8_t b : assets::ADVERT_STREAM) {
    if (b == 0x00) page_lengths.push_back(length), length = 0;
    else ++length;
  }
  size_t page = 0, short_pages = 0;
  while (page < page_lengths.size()) {
    advert::advance_advert_text();
    advert::scroll_panel();
    advert::scroll_panel();
    if (s.pause_counter != 60) continue;
    if (page_lengths[page++] != 24) continue;
    ++short_pages;
    int first = 200, last = -1;
    for (int r = 1; r <= 10; ++r)
      for (int c = 13; c < 200; ++c)
        if (s.panel[static_cast<size_t>(r * 220 + c)] != 0) first = std::min(first, c), last = std::max(last, c);
    ASSERT_LE(first, last) << "page " << page;
    EXPECT_LE(std::abs(first - (199 - last)), 10) << "page " << page << ": ink in columns " << first
                                                 << "-" << last;
  }
  EXPECT_GT(short_pages, page_lengths.size() / 2);
}

TEST_F(AdvertTest, PanelSwingsBetweenRows110And150InEightyFrames) {
  auto& s = advert::state();
  s.panel_offset = 150 * 256;
  std::vector<int> rows;
  for (int f = 0; f < 80; ++f) {
    advert::move_panel();
    rows.push_back(advert::panel_row());
  }
  EXPECT_EQ(rows.front(), 149);
  EXPECT_EQ(rows[38], 111);
  EXPECT_EQ(rows[39], 110);
  EXPECT_EQ(rows[40], 111);
  EXPECT_EQ(rows.back(), 150);
  advert::move_panel();
  EXPECT_EQ(advert::panel_row(), 149);
}

TEST_F(AdvertTest, StripsFrameBothCopies) {
  advert::state().panel_offset = 150 * 256;
  advert::draw_panel_strips();
  const uint8_t strip[13] = {250, 0, 255, 254, 253, 252, 251, 252, 253, 254, 255, 0, 250};
  for (int r = 0; r < 12; ++r) {
    EXPECT_EQ(texture[static_cast<size_t>((18 + r) * 256 + 25)], strip[r]);       // strip A at 168 - p
    EXPECT_EQ(texture[static_cast<size_t>((162 + r) * 256 + 224)], strip[r + 1]); // strip B at p + 12
  }
  EXPECT_EQ(texture[18 * 256 + 24], 0);  // columns 25-224 only
}

TEST_F(AdvertTest, UnturnedWalkShowsConsecutiveColumnsAndRowsAtOnePointTwo) {
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) texture[static_cast<size_t>(v * 256 + u)] = static_cast<uint8_t>(u);
  auto& r = advert::state().roto;
  r.zoom = 256;
  advert::draw_advert_roto();
  for (int x = 0; x < 320; ++x) EXPECT_EQ(screen[static_cast<size_t>(100 * 320 + x)], (x - 31) & 255) << x;
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) texture[static_cast<size_t>(v * 256 + u)] = static_cast<uint8_t>(v);
  advert::draw_advert_roto();
  EXPECT_EQ(screen[100 * 320 + 159], 100);
  EXPECT_EQ(screen[110 * 320 + 159], (0x6400 + 10 * 307) >> 8);  // 1.2 texels a row
  const advert::AdvertAngle quarter = advert::load_advert_angle(64 + 256);
  EXPECT_EQ(quarter.sin256, 256);
  EXPECT_EQ(quarter.cos256, 0);
  EXPECT_EQ(quarter.cos307, 0);
  EXPECT_EQ(quarter.nsin307, -307);
}

TEST_F(AdvertTest, ZoomBouncesPastItsBoundsByLessThanAStep) {
  auto& r = advert::state().roto;
  std::vector<int16_t> zooms;
  for (int f = 0; f < 200; ++f) {
    advert::step_advert_roto();
    zooms.push_back(r.zoom);
  }
  EXPECT_EQ(zooms[0], 194);
  const auto bottom = std::find(zooms.begin(), zooms.end(), 2);
  ASSERT_NE(bottom, zooms.end());
  EXPECT_EQ(*(bottom + 1), 8);
  EXPECT_EQ(*std::max_element(zooms.begin(), zooms.end()), 704);
  EXPECT_EQ(r.angle, 400);
}

TEST_F(AdvertTest, TurnAngleRestartsAtFiveAndMorphTurnsAfter500Frames) {
  auto& s = advert::state();
  std::vector<int16_t> angles;
  for (int f = 0; f < 180; ++f) {
    advert::rotate_dot_word();
    angles.push_back(s.turn_angle);
  }
  EXPECT_EQ(angles[0], 4);
  EXPECT_EQ(angles[88], 356);
  EXPECT_EQ(angles[89], 5);
  EXPECT_EQ(angles[177], 357);
  EXPECT_EQ(angles[178], 5);

  for (int f = 0; f < 499; ++f) advert::morph_dot_word();
  EXPECT_EQ(s.morph_phase, 1);
  advert::morph_dot_word();
  EXPECT_EQ(s.morph_phase, 0);
  EXPECT_EQ(s.morph_count, 500);
  // 100 moves of one unit (every fifth frame): the word has reached its target by now.
  EXPECT_EQ(s.dot_word, assets::DOT_WORD_A);
}

TEST_F(AdvertTest, DotsMoveEverySecondFrameAndOnlyMarkMidColours) {
  auto& s = advert::state();
  s.drift_dots[0] = 199;  // x
  s.drift_dots[1] = 5;    // y
  s.drift_dots[2] = 14;   // speed
  texture[5 * 256 + 199] = 0x90;  // a border colour: takes the trail
  texture[5 * 256 + 25] = 0xFB;   // a strip bar: left alone
  advert::move_drift_dots();
  EXPECT_EQ(s.drift_dots[0], 199);  // first frame: only the toggle moves
  advert::move_drift_dots();
  EXPECT_EQ(s.drift_dots[0], 25);
  EXPECT_EQ(texture[5 * 256 + 199], 250);
  EXPECT_EQ(texture[5 * 256 + 25], 0xFB);
}

TEST_F(AdvertTest, FirstFrameErasesTheBoxAtTheCentreAndBallsSkipTheEdges) {
  std::fill(texture.begin(), texture.end(), uint8_t{7});
  advert::erase_balls();  // all projected points are still 0
  EXPECT_EQ(texture[90 * 256 + 128], 0);
  EXPECT_EQ(texture[96 * 256 + 135], 0);
  EXPECT_EQ(texture[97 * 256 + 128], 7);
  auto& s = advert::state();
  s.projected.fill({97, 0});  // tx = 225: still drawn, reaching column 232
  advert::draw_balls();
  EXPECT_EQ(texture[93 * 256 + 225], 0x13);
  EXPECT_EQ(texture[93 * 256 + 232], 0x14);
  s.projected.fill({98, 0});  // tx = 226: skipped
  std::fill(texture.begin(), texture.end(), uint8_t{7});
  advert::draw_balls();
  EXPECT_EQ(texture[93 * 256 + 226], 7);
}

TEST(AdvertScene, LateMusicGivesExactlyOnePassAndAppliesEveryRule) {
  platform::MachineConfig config;
  config.card = platform::CardKind::None;
  platform::Machine machine(config);
  platform::ProgramImage image;
  image.paragraphs = 0x2000;
  int readings = 0;
  machine.exec(image, [&](platform::Regs& entry) {
    advert::reset_state();
    const uint16_t sound = static_cast<uint16_t>(entry.ds + 0x10);
    machine.place_routine({0x100 + 4 * 13, sound}, [&](platform::Regs& r) {
      ++readings;
      r.set_al(21);
      r.bx = 57;
    });
    advert::bind(static_cast<uint16_t>(entry.ds + 0x100), {0, static_cast<uint16_t>(entry.ds + 0x20)});
    platform::Regs call;
    call.cx = sound;
    call.ds = call.es = call.fs = call.gs = entry.ds;
    advert::run_advert_scene(call);
  });
  EXPECT_EQ(readings, 2);
  const auto& r = advert::state().roto;
  EXPECT_EQ(r.animating, 1);
  EXPECT_EQ(r.angle_step, 3);
  EXPECT_EQ(r.zoom_limit, 9000);
  EXPECT_EQ(r.zoom_step, 106);
  EXPECT_EQ(r.angle, 0);  // the rules come after the pass's two frames
  EXPECT_EQ(advert::state().panel_offset, 148 * 256);
}

}  // namespace
