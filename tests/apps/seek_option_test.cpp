// The points --start-at, --from and --to name, and the combinations the intro refuses.
#include <gtest/gtest.h>

#include "apps/intro_options.h"
#include "apps/seek_option.h"

namespace {

using namespace apps;
using platform::PS_PER_SECOND;
using platform::host::SeekPoint;
using Kind = SeekPoint::Kind;

// Each text is parsed by itself, and the table pins both the kind chosen and the normal form of
// the result. "Scene12" has a capital and no space, yet its label must come back as "scene 12",
// the spelling a marker is looked up by in these tests.
TEST(SeekOption, ReadsScenesPositionsAndSeconds) {
  struct Case {
    const char* text;
    Kind kind;
    std::string label;
    int order, row;
    platform::Time time;
  } cases[] = {
      {"scene 9", Kind::Marker, "scene 9", 0, 0, 0},
      {"Scene12", Kind::Marker, "scene 12", 0, 0, 0},
      {"advert", Kind::Marker, "advert", 0, 0, 0},
      {"start", Kind::Start, "", 0, 0, 0},
      {"8:0", Kind::Position, "", 8, 0, 0},
      {"127:63", Kind::Position, "", 127, 63, 0},
      {"62.5", Kind::Time, "", 0, 0, 62 * PS_PER_SECOND + PS_PER_SECOND / 2},
      {"0", Kind::Time, "", 0, 0, 0},
      {".25", Kind::Time, "", 0, 0, PS_PER_SECOND / 4},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto p = parse_seek_point(c.text, error);
    ASSERT_TRUE(p) << c.text << ": " << error;
    EXPECT_EQ(p->kind, c.kind) << c.text;
    EXPECT_EQ(p->label, c.label) << c.text;
    // Order and row are compared only for positions; the zeros in the other cases are fillers.
    if (c.kind == Kind::Position) {
      EXPECT_EQ(p->position.order, c.order) << c.text;
      EXPECT_EQ(p->position.row, c.row) << c.text;
    }
    // The time is compared for every kind, so a marker, the start or a position must leave it at
    // zero. "62.5" has to give exactly 62 whole seconds plus half of PS_PER_SECOND, with no
    // rounding slack.
    EXPECT_EQ(p->time, c.time) << c.text;
  }
}

// Several texts sit one step outside what the test above accepts: "scene 13" after scene 12,
// "8:64" and "128:0" past 127:63. Others begin like a valid point, such as "12s" or "scene 9 "
// with its trailing space, so the whole text has to match.
TEST(SeekOption, RefusesWhatNamesNoPoint) {
  for (const char* text : {"", "scene 0", "scene 13", "scene", "intro", "8:", ":0", "8:64", "128:0", "-1",
                           "1e9", "nan", "12s", "8:0:0", "scene 9 "}) {
    std::string error;
    EXPECT_FALSE(parse_seek_point(text, error)) << '"' << text << '"';
    EXPECT_NE(error.find("names no point"), std::string::npos) << text;
  }
}

// Runs both stages a command line goes through: the options are split by the intro's own table,
// then turned into IntroOptions. Either stage can refuse, which gives nullopt.
std::optional<IntroOptions> parse(const std::vector<std::string>& args, std::string& error) {
  const std::optional<ParsedOptions> parsed = parse_options(args, intro_program().options, error);
  return parsed ? intro_options(*parsed, error) : std::nullopt;
}

TEST(SeekOption, IntroTakesAStartForEveryModeAndAStretchForExports) {
  std::string error;
  auto o = parse({"--headless", "--start-at", "scene 9"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->start_at.label, "scene 9");
  EXPECT_FALSE(o->to);

  o = parse({"--render", "out", "--start-at", "advert"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->start_at.label, "advert");

  // --from fills the same start_at field as --start-at, so code that reads the start need not know
  // which option set it.
  o = parse({"--render", "out", "--from", "8:0", "--to", "scene 12"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->start_at.kind, Kind::Position);
  ASSERT_TRUE(o->to);
  EXPECT_EQ(o->to->label, "scene 12");

  o = parse({}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->start_at.kind, Kind::Start);
}

// The two ends are compared within one kind, and equal ends are refused as well, as 60 to 60
// shows. From 9:0 to 8:63 is refused although row 63 is the higher row, because the order counts
// before the row.
TEST(SeekOption, IntroRefusesStretchesThatCannotBe) {
  struct Case {
    std::vector<std::string> args;
    // A part of the expected message, so that a case refused for a different reason still fails.
    const char* says;
  } cases[] = {
      {{"--from", "scene 9"}, "needs --render"},
      {{"--headless", "--to", "60"}, "needs --render"},
      {{"--render", "out", "--start-at", "1", "--from", "2"}, "give one"},
      {{"--render", "out", "--from", "scene 9", "--to", "scene 3"}, "comes before"},
      {{"--render", "out", "--from", "60", "--to", "60"}, "comes before"},
      {{"--render", "out", "--from", "9:0", "--to", "8:63"}, "comes before"},
      {{"--render", "out", "--from", "scene 9", "--to", "start"}, "comes before"},
      {{"--start-at", "scene 99"}, "bad value for --start-at"},
      {{"--render", "out", "--to", "x"}, "bad value for --to"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse(c.args, error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
