// The opening scenes' cue forms and the title scene's trembling question mark.
#include <gtest/gtest.h>

#include <vector>

#include "assets/pictures.h"
#include "intro/timeline.h"
#include "scripted_intro.h"

namespace {

using effects::Position;

class OpeningScenes : public ScriptedIntro {};

TEST_F(OpeningScenes, WordScenesTestTheirOwnPartOfThePosition) {
  struct Case {
    const char* name;
    int scene;
    std::vector<Position> positions;
    // How many positions the scene reads before it returns, the one that ends it included.
    size_t readings;
  };
  const Case cases[] = {
      {"scene 1 waits for row 2", 1, {{0, 0}, {0, 1}, {0, 2}}, 3},
      {"scene 1 tests the row only", 1, {{3, 5}}, 1},
      {"scene 3 waits for row 6", 3, {{0, 5}, {0, 7}}, 2},
      {"scene 4 tests the order only", 4, {{0, 63}, {0, 0}, {1, 0}}, 3},
  };
  for (const Case& c : cases) {
    Script script;
    // The last position repeats, so it must satisfy the cue: a scene still waiting there would
    // loop for good instead of failing the count.
    script.position = positions(c.positions);
    run(script, [&] { intro::run_word_scene(c.scene); });
    EXPECT_EQ(script.readings, c.readings) << c.name;
  }
}

TEST_F(OpeningScenes, QuestionMarkAlternatesRowsWithoutClearing) {
  std::vector<uint16_t> rows;
  Script script;
  script.position = positions({{1, 0}, {1, 10}, {1, 31}, {1, 32}});
  // This runs before the position is returned, so it notes the row used by the frame just drawn.
  script.on_reading = [&](size_t) { rows.push_back(intro::timeline_state().question_row); };
  run(script, intro::run_title_scene);
  EXPECT_EQ(rows, (std::vector<uint16_t>{100, 102, 100, 102}));
  // Last drawn at 102 over the drawing at 100: rows 100 and 101 keep the one before.
  const uint8_t* mark = assets::PIC_QUESTION;
  // The picture starts with its width; its pixels follow from byte 2, row by row.
  const int w = mark[0];
  for (int k = 0; k < w; ++k) {
    EXPECT_EQ(screen[100 * 320 + 250 + k], mark[2 + k]) << k;
    EXPECT_EQ(screen[101 * 320 + 250 + k], mark[2 + w + k]) << k;
    // Row 102 holds the mark's first row again, which shows that the last drawing began there.
    EXPECT_EQ(screen[102 * 320 + 250 + k], mark[2 + k]) << k;
  }
}

}  // namespace
