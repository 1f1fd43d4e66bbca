// The feedback pieces (screen into texture, the emblem stamp) and the caption cues, driven by a
// scripted music position.
#include <gtest/gtest.h>

#include <vector>

#include "assets/images.h"
#include "assets/pictures.h"
#include "effects/roto_scenes.h"
#include "effects/state.h"
#include "plain_buffers.h"

namespace {

using effects::state;

// Checks copies into the 256-byte-wide texture and the captions that appear at set music
// positions. The capture and the stamp are compared texel by texel, including the areas they must
// leave alone. For the captions, a scripted source replaces the music: check_picture_cues reads a
// position, and on a cue draws the caption and reads on until its hold row comes. The script and
// its reading counter are shared globals, so they must be set again before each case.
class RotoScenes : public PlainBuffers {};

TEST_F(RotoScenes, CaptureTakesScreenColumns0To255OfRows0To199) {
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) screen_at(x, y) = static_cast<uint8_t>(x + y);
  std::fill(texture.begin(), texture.end(), 5);
  effects::capture_screen_to_texture();
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u)
      ASSERT_EQ(texel(u, v), v < 200 ? static_cast<uint8_t>(u + v) : 5) << u << "," << v;
}

TEST_F(RotoScenes, StampLeavesTheTextureWhereTheEmblemIsTransparent) {
  effects::stamp_sprite_to_texture();
  int transparent = 0;
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) {
      // Texture coordinates relative to the emblem's corner; they are negative to its left and
      // above it, hence the range check before the lookup.
      const int k = u - effects::SPRITE_X, r = v - effects::SPRITE_Y;
      uint8_t expected = 0;
      if (k >= 0 && k < assets::EMBLEM_WIDTH && r >= 0 && r < assets::EMBLEM_HEIGHT) {
        const uint8_t e = assets::SPRITE_EMBLEM[r * assets::EMBLEM_WIDTH + k];
        transparent += e == assets::EMBLEM_TRANSPARENT;
        if (e != assets::EMBLEM_TRANSPARENT) expected = e;
      }
      ASSERT_EQ(texel(u, v), expected) << u << "," << v;
    }
  EXPECT_GT(transparent, 0) << "the emblem's corners should be transparent";
}

// A script of positions, one per reading; the last one repeats.
std::vector<effects::Position> script;
size_t readings = 0;
// The script must hold at least one position, because size() - 1 on an empty vector wraps to a
// huge index.
effects::Position scripted() {
  const effects::Position p = script[std::min(readings, script.size() - 1)];
  ++readings;
  return p;
}

class CaptionCues : public RotoScenes {
 protected:
  // The base set-up comes first, since it clears both buffers and would wipe out the fills. The
  // values 3 and 4 make any write to an untouched buffer visible.
  void SetUp() override {
    RotoScenes::SetUp();
    readings = 0;
    effects::set_position_source(scripted);
    std::fill(screen.begin(), screen.end(), 3);
    std::fill(frame.begin(), frame.end(), 4);
  }
};

TEST_F(CaptionCues, OnlyAnExactPositionShowsItsCaption) {
  struct Case {
    effects::Position at;
    const uint8_t* caption;  // nullptr: no cue
    int x;
    uint16_t hold_row;
  };
  // The hold rows are three past their cues, 28 to 31 and 60 to 63. Near misses in the row or the
  // order must draw nothing.
  const Case cases[] = {
      {{3, 28}, assets::PIC_CREDIT_1, 70, 31}, {{3, 60}, assets::PIC_CREDIT_2, 70, 63},
      {{4, 28}, assets::PIC_CREDIT_3, 90, 31}, {{4, 60}, assets::PIC_CREDIT_4, 90, 63},
      {{3, 29}, nullptr, 0, 0},                {{5, 28}, nullptr, 0, 0},
      {{2, 60}, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    // The hold ends at once here, so the wait needs no machine to idle on.
    script = {c.at, {c.at.order, c.hold_row}};
    effects::check_picture_cues();
    if (!c.caption) {
      EXPECT_EQ(readings, 1u);
      EXPECT_TRUE(std::all_of(screen.begin(), screen.begin() + 64000, [](uint8_t b) { return b == 3; }));
      EXPECT_TRUE(std::all_of(frame.begin(), frame.begin() + 64000, [](uint8_t b) { return b == 4; }));
      continue;
    }
    // One reading finds the cue and the second ends the hold.
    EXPECT_EQ(readings, 2u);
    const int w = c.caption[0], h = c.caption[1];
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const bool inside = x >= c.x && x < c.x + w && y >= 70 && y < 70 + 2 * h;
        // Captions are drawn at double height from row 70, so rows 72 and 73 both show picture row
        // 1; the 2 skips the size bytes. Around the caption the screen must be 255, no longer the
        // 3 from the set-up.
        const uint8_t expected = inside ? c.caption[2 + ((y - 70) / 2) * w + (x - c.x)] : 255;
        ASSERT_EQ(screen_at(x, y), expected) << x << "," << y;
      }
  }
}

}  // namespace
