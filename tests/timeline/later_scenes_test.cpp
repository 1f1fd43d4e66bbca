// The scene rules that can break without anything looking wrong at a glance: swings, spins,
// name order, centres by order, and the cues that need an exact reading.
#include <gtest/gtest.h>

#include <vector>

#include "assets/objects.h"
#include "assets/texts.h"
#include "effects/effects.h"
#include "intro/later_scenes.h"
#include "intro/timeline.h"
#include "scripted_intro.h"

namespace {

using effects::Position;
using effects::state;

class LaterScenes : public ScriptedIntro {};

TEST(SpinAngle, StepsBy18AndRestartsAtZero) {
  struct Case {
    int16_t from, to;
  };
  const Case cases[] = {{256, 274}, {490, 508}, {492, 510}, {493, 0}, {508, 0}, {504, 0}, {0, 18}};
  for (const Case& c : cases) EXPECT_EQ(intro::advance_spin_angle(c.from), c.to) << c.from;
}

TEST_F(LaterScenes, FeedbackAngleSwingsBetween24AndMinus24) {
  std::vector<int16_t> angles;
  Script script;
  script.position = [](size_t n) { return Position{static_cast<uint8_t>(n < 13 ? 5 : 8), 0}; };
  script.on_reading = [&](size_t) { angles.push_back(state().roto.angle); };
  run(script, intro::run_feedback_scene);
  EXPECT_EQ(angles, (std::vector<int16_t>{8, 16, 24, 16, 8, 0, -8, -16, -24, -16, -8, 0, 8, 16}));
  EXPECT_EQ(script.readings, 14u);
  // The loop never presents the FrameBuffer: the right-hand columns keep the object frame.
  for (int y = 0; y < 200; ++y)
    for (int x = 266; x < 320; ++x) ASSERT_EQ(screen[y * 320 + x], frame[y * 320 + x]) << x << "," << y;
}

TEST_F(LaterScenes, FireSceneFliesInSpinsAndFliesOutWithinRange) {
  struct Reading {
    int16_t spin_1, spin_2, centre_x, distance;
  };
  std::vector<Reading> seen;
  bool projection_in_range = true;
  Script script;
  // 5 readings before (9, 30), then 400 frames of fly-out before order 10.
  script.position = [](size_t n) {
    if (n < 5) return Position{8, 0};
    if (n < 406) return Position{9, static_cast<uint16_t>(n == 5 ? 30 : 40)};
    return Position{10, 0};
  };
  script.on_reading = [&](size_t) {
    const intro::TimelineState& t = intro::timeline_state();
    seen.push_back({t.spin_angle_1, t.spin_angle_2, state().object.centre_x,
                    state().object.distance});
    for (int i = 0; i < state().object.vertex_count; ++i)
      if (state().projected[i].x == effects::UNPROJECTABLE) projection_in_range = false;
  };
  run(script, [] {
    // The object as scene 9 leaves it.
    effects::set_object(assets::WORD_OBJECT_4, 200, 300, 100, 600);
    intro::run_fire_scene();
  });
  ASSERT_EQ(seen.size(), 407u);
  // 70 fly-in frames without a reading, then one more frame before the first.
  int16_t expected = 256;
  for (int i = 0; i < 71; ++i) expected = intro::advance_spin_angle(expected);
  EXPECT_EQ(seen[0].spin_1, expected);
  EXPECT_EQ(seen[0].spin_2, expected);
  EXPECT_EQ(seen[0].centre_x, 160);
  for (size_t i = 1; i < seen.size(); ++i) {
    expected = intro::advance_spin_angle(expected);
    ASSERT_EQ(seen[i].spin_1, expected) << i;
  }
  // The distance grows by 100 a frame from the reading of (9, 30) on, up to its limit.
  EXPECT_EQ(seen[5].distance, 600);
  EXPECT_EQ(seen[6].distance, 700);
  EXPECT_EQ(seen[7].distance, 800);
  EXPECT_EQ(seen.back().distance, intro::FLY_OUT_DISTANCE_LIMIT);
  EXPECT_TRUE(projection_in_range);
}

TEST_F(LaterScenes, GreetingsShowEachNameTenFramesAndMoveByOrder) {
  std::vector<ptrdiff_t> entry_after;  // the entry on show after each frame
  std::vector<int16_t> centre_drawn;   // centre x of the frame just drawn
  Script script;
  script.position = [](size_t n) {
    if (n < 250) return Position{10, 0};
    return Position{static_cast<uint8_t>(11 + (n - 250)), 0};  // 11, 12, 13, 14
  };
  script.on_reading = [&](size_t) {
    entry_after.push_back((intro::timeline_state().name_pointer - assets::GREETINGS_LIST) /
                          assets::GREETINGS_ENTRY_BYTES);
    centre_drawn.push_back(state().object.centre_x);
  };
  run(script, intro::run_greetings_scene);
  ASSERT_EQ(entry_after.size(), 254u);
  for (size_t k = 1; k <= entry_after.size(); ++k)
    ASSERT_EQ(entry_after[k - 1], static_cast<ptrdiff_t>((k / 10) % assets::GREETINGS_ENTRIES))
        << "after frame " << k;
  // The first frame of order 11 is still drawn at 280.
  EXPECT_EQ(centre_drawn[0], 280);
  EXPECT_EQ(centre_drawn[250], 280);
  EXPECT_EQ(centre_drawn[251], 260);
  EXPECT_EQ(centre_drawn[252], 240);
  EXPECT_EQ(centre_drawn[253], 220);
}

TEST_F(LaterScenes, DedicationWaitsForBothCuesInTurn) {
  Script script;
  // Row 50 of order 14 does not end it: the first cue (15, 38) has not passed yet.
  script.position = positions({{14, 0}, {14, 50}, {15, 37}, {15, 38}, {15, 39}, {15, 47},
                               {15, 48}, {15, 49}});
  run(script, [] {
    effects::set_object(assets::SOLID_OBJECT, 200, 220, 80, 500);
    intro::run_dedication_scene();
  });
  EXPECT_EQ(script.readings, 7u);
}

// The fire reads each row's last pixel from the first of the row two below, so whatever burns at
// the left edge comes up again at the right one. Once the portrait has burnt away, the text's
// flames must reach neither edge.
TEST_F(LaterScenes, DedicationBurnsClearOfBothScreenEdges) {
  constexpr size_t BURNT_AWAY = 100, LAST = 300;
  Script script;
  script.position = [](size_t n) { return n < LAST ? Position{14, 0} : Position{15, 50}; };
  std::vector<int> edge_rows_lit;
  script.on_reading = [&](size_t n) {
    if (n < BURNT_AWAY || n >= LAST) return;
    const uint8_t* f = state().frame;
    for (int y = 0; y < 200; ++y)
      if (f[y * 320] != 0 || f[y * 320 + 319] != 0) edge_rows_lit.push_back(y);
  };
  run(script, [] {
    effects::set_object(assets::SOLID_OBJECT, 200, 220, 80, 500);
    intro::run_dedication_scene();
  });
  ASSERT_GE(script.readings, LAST);
  EXPECT_TRUE(edge_rows_lit.empty()) << edge_rows_lit.size() << " lit edge pixels, the first in row "
                                     << edge_rows_lit.front();
}

TEST_F(LaterScenes, StrobeNeedsExactRows) {
  struct Case {
    const char* name;
    std::vector<Position> positions;
    size_t readings;
  };
  const Case cases[] = {
      {"starts on row 60, ends on row 63", {{5, 59}, {5, 60}, {5, 61}, {5, 62}, {5, 63}}, 5},
      {"a skipped row 60 is waited for again",
       {{5, 59}, {5, 61}, {5, 62}, {5, 63}, {6, 0}, {6, 60}, {6, 63}}, 7},
      {"a skipped row 63 is not made up", {{5, 60}, {5, 62}, {6, 0}, {6, 1}, {6, 63}}, 5},
  };
  for (const Case& c : cases) {
    Script script;
    script.position = positions(c.positions);
    run(script, intro::run_strobe_scene);
    EXPECT_EQ(script.readings, c.readings) << c.name;
  }
}

TEST_F(LaterScenes, FlashSceneEndsOnlyOnExactlyOrder5Row58) {
  std::vector<int16_t> zooms;
  Script script;
  // Two readings a frame (the caption check, then the end test). Rows 57 and 59 never end it.
  script.position = [](size_t n) {
    if (n < 300) return Position{5, 57};
    if (n < 400) return Position{5, 59};
    return Position{5, 58};
  };
  script.on_reading = [&](size_t n) {
    if (n % 2 == 1) zooms.push_back(state().roto.zoom);
  };
  run(script, [] {
    effects::RotoState& r = state().roto;
    r.angle = 0;
    r.zoom = 220;
    r.centre = 0x7800;
    intro::run_flash_scene();
  });
  EXPECT_EQ(script.readings, 402u);
  // Zooming in from 220 by 6 down to 4, then out from -2 to 394, then in again from 400.
  ASSERT_GE(zooms.size(), 200u);
  for (int i = 0; i < 37; ++i) ASSERT_EQ(zooms[i], 220 - 6 * i) << i;
  for (int i = 0; i < 67; ++i) ASSERT_EQ(zooms[37 + i], -2 + 6 * i) << i;
  for (int i = 0; i < 67; ++i) ASSERT_EQ(zooms[104 + i], 400 - 6 * i) << i;
  // The shear grew in the zoom-out frames only: 67 of the first, 30 of the second.
  EXPECT_EQ(state().shear_acc, 97 * 127);
  EXPECT_EQ(state().roto.shear, (97 * 127) >> 8);
}

}  // namespace
