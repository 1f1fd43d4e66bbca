// Seeking on the host side: when a point is reached, what the timeline's keys and clicks go to,
// and the fade that keeps a pause from clicking.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/host/pause_fade.h"
#include "platform/host/seek_point.h"
#include "platform/host/timeline_bar.h"

namespace {

using namespace platform::host;
using platform::PS_PER_SECOND;
using platform::Time;

// A whole number of time units, so the retrace times and the points sought compare exactly, with
// no rounding.
constexpr Time MS = PS_PER_SECOND / 1000;

struct Retrace {
  Time time;
  MusicPosition position;
  const char* marker_after;  // set by the program after this retrace, or null
};

// The retrace index at which `point` is reached in `run`, or -1.
int reached_at(const SeekPoint& point, const std::vector<Retrace>& run) {
  // The watch is asked before it hears the marker set after the same retrace, so a marker can
  // count at the next retrace at the earliest: "scene 1", set after index 1, is reached at index
  // 2. The first hit ends the run.
  SeekWatch watch(point);
  for (size_t i = 0; i < run.size(); ++i) {
    if (watch.reached(run[i].time, run[i].position)) return static_cast<int>(i);
    if (run[i].marker_after) watch.marker(run[i].marker_after);
  }
  return -1;
}

TEST(SeekWatch, EachKindIsReachedAtTheFirstRetraceThatMeetsIt) {
  // Retraces are 14 ms apart and the song does not step through every row: order 0 breaks off at
  // row 63 into row 2 of order 1, so rows 0 and 1 of order 1 are never seen, and order 2 follows
  // row 5 of order 1.
  const std::vector<Retrace> run = {
      {10 * MS, {0, 0}, nullptr},   {24 * MS, {0, 1}, "scene 1"}, {38 * MS, {0, 63}, nullptr},
      {52 * MS, {1, 2}, "scene 2"}, {66 * MS, {1, 5}, nullptr},   {80 * MS, {2, 0}, nullptr},
  };
  // Positions compare by order first, then by row. For order 1, row 40, the entries {1, 2} and {1,
  // 5} fall short by row, while {2, 0} has the higher order and gives index 5. A time compares as
  // "at or after": 25 ms passes over 10 and 24 and stops at 38, index 2.
  struct Case {
    const char* name;
    SeekPoint point;
    int expected;
  } cases[] = {
      {"the start is the first retrace", SeekPoint{}, 0},
      {"a time between retraces goes to the next one", SeekPoint::at_time(25 * MS), 2},
      {"a time on a retrace is that retrace", SeekPoint::at_time(52 * MS), 3},
      {"a marker is reached at the retrace after it", SeekPoint::at_marker("scene 1"), 2},
      {"a later marker likewise", SeekPoint::at_marker("scene 2"), 4},
      {"a marker never set is never reached", SeekPoint::at_marker("scene 3"), -1},
      {"a position reached exactly", SeekPoint::at_position(0, 63), 2},
      {"a row skipped by a break counts as reached at the next order", SeekPoint::at_position(1, 0), 3},
      {"a later order reaches any row of an earlier one", SeekPoint::at_position(1, 40), 5},
      {"a time past the run is never reached", SeekPoint::at_time(PS_PER_SECOND), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(reached_at(c.point, run), c.expected) << c.name;
}

TEST(SeekWatch, StaysReachedWhenTheSongGoesBack) {
  SeekWatch watch(SeekPoint::at_position(3, 0));
  EXPECT_FALSE(watch.reached(0, {2, 10}));
  EXPECT_TRUE(watch.reached(1, {3, 1}));
  // Taken alone, {0, 0} is far short of order 3, so this answer has to come from the watch
  // remembering that it was reached.
  EXPECT_TRUE(watch.reached(2, {0, 0}));  // a jump back to the start after it
}

// The run lasts 100 s, so one second is one percent of the bar. The first scene starts at 1 s
// rather than 0, which leaves a stretch at the front that belongs to no scene.
Timeline three_scenes() {
  return Timeline{{{1 * PS_PER_SECOND, "scene 1"}, {10 * PS_PER_SECOND, "scene 2"}, {50 * PS_PER_SECOND, "advert"}},
                  100 * PS_PER_SECOND};
}

TEST(Timeline, NextAndPreviousSceneStarts) {
  const Timeline t = three_scenes();
  // The grace is how far into a scene "previous" still skips that scene's own start. At 30 s scene
  // 2 is 20 s old, beyond the 2 s, so its own start is the answer; at 11 s it is 1 s old, so the
  // answer is scene 1.
  const Time grace = 2 * PS_PER_SECOND;
  EXPECT_EQ(t.next_after(0)->label, "scene 1");
  EXPECT_EQ(t.next_after(10 * PS_PER_SECOND)->label, "advert");  // from a scene's start: the next one
  // Past the last start there is no entry to point at, so a caller has to test for null before
  // using the label.
  EXPECT_EQ(t.next_after(60 * PS_PER_SECOND), nullptr);
  EXPECT_EQ(t.previous_before(30 * PS_PER_SECOND, grace)->label, "scene 2");  // back to the start of this scene
  EXPECT_EQ(t.previous_before(11 * PS_PER_SECOND, grace)->label, "scene 1");  // just begun: the one before
  EXPECT_EQ(t.previous_before(PS_PER_SECOND / 2, grace), nullptr);            // before the first: the start
  EXPECT_EQ(t.scene_at(0), "start");
  EXPECT_EQ(t.scene_at(49 * PS_PER_SECOND), "scene 2");
  // 167 s is 2 minutes and 47 seconds, and the 349 ms show as a single digit of tenths.
  EXPECT_EQ(timeline_clock(167 * PS_PER_SECOND + 349 * MS), "2:47.3");
}

TEST(Timeline, WhereTheSeekKeysGo) {
  const Timeline t = three_scenes();
  struct Case {
    const char* what;
    SeekKey key;
    double from_seconds;
    std::optional<std::string> label;  // nothing: the key does nothing; "": the run's start
    double seconds;
  };
  // No grace is passed here. Left from 30 s and from 11 s must land on different scenes, so the
  // one the keys use has to lie between 1 s and 20 s.
  const Case cases[] = {
      {"Home from anywhere is the start", SeekKey::Home, 30, "", 0},
      {"Right goes to the next scene start", SeekKey::Next, 10, "advert", 50},
      {"Right after the last scene does nothing", SeekKey::Next, 60, std::nullopt, 0},
      {"Left goes back to the scene playing", SeekKey::Previous, 30, "scene 2", 10},
      {"Left early in a scene goes to the one before", SeekKey::Previous, 11, "scene 1", 1},
      {"Left before the first scene is the start", SeekKey::Previous, 0.5, "", 0},
  };
  for (const Case& c : cases) {
    const std::optional<TimelineTarget> target =
        key_target(t, c.key, static_cast<Time>(c.from_seconds * static_cast<double>(PS_PER_SECOND)));
    // This stops the test on a mismatch, so that the label below is dereferenced only when the
    // case has one.
    ASSERT_EQ(target.has_value(), c.label.has_value()) << c.what;
    if (!target) continue;
    EXPECT_EQ(target->point.kind, c.label->empty() ? SeekPoint::Kind::Start : SeekPoint::Kind::Marker) << c.what;
    EXPECT_EQ(target->point.label, *c.label) << c.what;
    EXPECT_EQ(target->time, static_cast<Time>(c.seconds * static_cast<double>(PS_PER_SECOND))) << c.what;
  }
}

TEST(TimelineBar, AClickGivesTheMachineTimeOfWhereItGoes) {
  const Timeline t = three_scenes();
  const int width = 1000, height = timeline_bar_height(480);
  const int left = 8, right = width - 8;
  // The middle of the track is 8 + 984 / 2 = 500, which stands for 50 s, exactly the tick of
  // "advert". Three quarters along, pixel 746 stands for 75 s, where no tick is near, so that
  // click gives a plain time.
  const TimelineTarget on_tick = click_target(t, left + (right - left) / 2, width, height);
  EXPECT_EQ(on_tick.point.label, "advert");
  EXPECT_EQ(on_tick.time, 50 * PS_PER_SECOND);
  const TimelineTarget between = click_target(t, left + (right - left) * 3 / 4, width, height);
  ASSERT_EQ(between.point.kind, SeekPoint::Kind::Time);
  EXPECT_EQ(between.time, between.point.time);
  // Pixel 0 lies left of the track and counts as its left end.
  EXPECT_EQ(click_target(t, 0, width, height).time, 0u);
}

TEST(TimelineBar, AClickOnATickTakesItsSceneStartElseTheTimeUnderIt) {
  const Timeline t = three_scenes();
  const int width = 1000, height = timeline_bar_height(480);
  const int left = 8, right = width - 8;  // the track's ends, one glyph in from the sides
  auto x_of = [&](double seconds) { return left + static_cast<int>(seconds / 100 * (right - left)); };

  // Two pixels beside the tick still take the scene start.
  const SeekPoint on_tick = timeline_point_at(t, x_of(50) + 2, width, height);
  EXPECT_EQ(on_tick.kind, SeekPoint::Kind::Marker);
  EXPECT_EQ(on_tick.label, "advert");

  const SeekPoint between = timeline_point_at(t, x_of(75), width, height);
  ASSERT_EQ(between.kind, SeekPoint::Kind::Time);
  // One pixel is 100 / 984, about 0.1 s, so the tolerance allows for roughly two pixels of
  // rounding.
  EXPECT_NEAR(static_cast<double>(between.time) / PS_PER_SECOND, 75, 0.2);

  EXPECT_EQ(timeline_point_at(t, 0, width, height).kind, SeekPoint::Kind::Start);
}

TEST(TimelineBar, DrawsTheTrackPlayedPartAndPositionInsideTheBar) {
  const Timeline t = three_scenes();
  const int width = 400, height = timeline_bar_height(480);
  std::vector<uint8_t> rgba;
  draw_timeline_bar(t, TimelineState{25 * PS_PER_SECOND, {4, 12}, true}, width, height, rgba);
  ASSERT_EQ(rgba.size(), static_cast<size_t>(width * height * 4));
  // Rows follow each other without gaps, four bytes a pixel: index 0 is red and index 3 is alpha.
  auto pixel = [&](int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; };
  const int track_y = 26;
  // 25 s of 100 s is a quarter of the 384-pixel track, so the position stands at 8 + 96 = 104.
  const int here = 8 + (width - 16) / 4;
  EXPECT_EQ(pixel(here - 20, track_y)[0], 232) << "the part played is amber";
  EXPECT_EQ(pixel(here + 40, track_y)[0], 96) << "the part to come is grey";
  EXPECT_EQ(pixel(here, track_y - 5)[0], 255) << "the position is a white block";
  EXPECT_LT(pixel(width / 2, 1)[3], 255) << "the picture shows through the background";
}

// Bytes of a loud square wave, as the card might play it.
std::vector<uint8_t> square(size_t n) {
  std::vector<uint8_t> b(n);
  // The level changes every 20 bytes, and both levels lie 70h from the midpoint 80h, so the wave's
  // distance from silence is constant until a fade changes it.
  for (size_t i = 0; i < n; ++i) b[i] = (i / 20) % 2 ? 0xF0 : 0x10;
  return b;
}

TEST(PauseFade, GoesToSilenceAndBackWithoutAJump) {
  constexpr uint32_t RATE = 22222;
  // The cast drops the fraction, and the extra byte makes sure that the buffer covers the whole
  // fade.
  const size_t fade_bytes = static_cast<size_t>(PAUSE_FADE_SECONDS * RATE) + 1;
  PauseFade fade;
  EXPECT_FALSE(fade.fading(false));

  std::vector<uint8_t> out = square(fade_bytes);
  fade.apply(out.data(), out.size(), RATE, true);
  EXPECT_TRUE(fade.silent(true)) << "silent within the fade time";
  EXPECT_EQ(out.back(), 0x80);
  // A cut would jump by the whole wave (E0h); the ramp shrinks it step by step.
  for (size_t i = 1; i < out.size(); ++i) {
    // Distance from 80h, silence in unsigned 8-bit sound, leaves out the wave's own swings and
    // shows only the ramp. The allowance of 1 is for rounding.
    const int envelope_before = std::abs(out[i - 1] - 0x80), envelope_after = std::abs(out[i] - 0x80);
    EXPECT_LE(envelope_after, envelope_before + 1) << "byte " << i;
  }

  // The same object carries on from silence. The buffer is twice the fade's length, so the ramp
  // ends about halfway and the last byte must be the unchanged input.
  std::vector<uint8_t> back = square(2 * fade_bytes);
  fade.apply(back.data(), back.size(), RATE, false);
  EXPECT_FALSE(fade.silent(false));
  EXPECT_LE(std::abs(back.front() - 0x80), 2) << "resumes from silence";
  EXPECT_EQ(back.back(), square(2 * fade_bytes).back()) << "and reaches the bytes as played";
  EXPECT_FALSE(fade.fading(false));
}

}  // namespace
