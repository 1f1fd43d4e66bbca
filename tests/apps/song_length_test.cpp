/*
 * Writes small modules to a scratch directory, scans them, and compares the outcome and length
 * with values worked out by hand in rows and ticks. The fixture supplies the directory, a config
 * pointing at it and the song writer, so a case must be written before it is scanned. The last
 * test needs no module and checks only how a finished length is worded.
 */
#include "apps/song_length.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixtures/scratch_dir.h"
#include "tools/modfile/modfile.h"

namespace {

namespace fs = std::filesystem;
using apps::SongLength;

// A tick at the initial tempo: 20 interrupts of the 1024 Hz timer.
constexpr double TICK = 20.0 / 1024.0;
// The first row is read two ticks after the first tick (three priming ticks, then the timer's);
// each row of speed 6 takes six.
constexpr double row_read_at(int rows_before) { return (2 + 6 * rows_before) * TICK; }

modfile::Cell command(uint8_t number, uint8_t parameter) { return {0, 0, number, parameter}; }

struct Case {
  const char* what;
  std::vector<uint8_t> orders;
  uint8_t restart;
  std::vector<std::pair<int, modfile::Cell>> cells;  // row of pattern 0, cell of channel 0
  SongLength::How how;
  double seconds;
};

class SongLengthScan : public ::testing::Test {
 protected:
  test_fixtures::ScratchDir scratch{"song_length"};
  // Declared after scratch because members are initialised in that order and this one calls
  // scratch.path().
  const fs::path& directory = scratch.path();

  platform::MachineConfig config() const {
    platform::MachineConfig c;
    c.current_directory = directory.string();
    return c;
  }
  void write_song(const Case& c) const {
    modfile::Module m;
    m.orders = c.orders;
    m.restart = c.restart;
    // The order lists name only patterns 0 and 1; the cells go into pattern 0 and pattern 1 keeps
    // its default rows.
    m.patterns.resize(2);
    for (const auto& [row, cell] : c.cells) m.patterns[0].rows[row][0] = cell;
    test_fixtures::write_module(directory / "SONG.MOD", m);
  }
};

// A song that ends is timed to the reading of its last row, a looping one to the reading of the
// row it returns to. In the pattern break case 41 rows play, the break enters row 10, and rows 10
// to 40 make 31 more before the same break runs off the song; the last of those 72 rows has 71
// before it. The pattern loop plays 8 rows four times, then the other 56.
TEST_F(SongLengthScan, EndsOrComesBackToARowAlreadyPlayed) {
  const Case cases[] = {
      {"plays to its last row", {0, 1}, 127, {}, SongLength::How::Ends, row_read_at(127)},
      {"a restart order inside the song comes back to that order", {0, 1, 0}, 1, {},
       SongLength::How::Loops, row_read_at(192)},
      {"a one-order song restarting at itself", {1}, 0, {}, SongLength::How::Loops, row_read_at(64)},
      {"a position jump back to the song's start", {0, 1}, 127, {{15, command(0xB, 0)}},
       SongLength::How::Loops, row_read_at(16)},
      // Rows are told apart by order, not by pattern: the same pattern again is no return.
      {"a pattern break into the same pattern at the next order", {0, 0}, 127, {{40, command(0xD, 0x10)}},
       SongLength::How::Ends, row_read_at(41 + 31 - 1)},
      {"a pattern loop plays rows again but is no return", {0}, 127,
       {{0, command(0xE, 0x60)}, {7, command(0xE, 0x63)}}, SongLength::How::Ends, row_read_at(4 * 8 + 56 - 1)},
  };
  for (const Case& c : cases) {
    write_song(c);
    SongLength length;
    ASSERT_EQ(apps::scan_song_length(config(), "SONG.MOD", length), sound::PlayResult::Played) << c.what;
    EXPECT_EQ(length.how, c.how) << c.what;
    // The slack is about a tenth of a tick (0.0195 s), so a length wrong by one tick fails.
    EXPECT_NEAR(length.seconds, c.seconds, 0.002) << c.what;
  }
}

TEST_F(SongLengthScan, SaysWhyWhenTheModuleCannotPlay) {
  std::ofstream(directory / "SONG.MOD") << "not a module";
  SongLength length;
  EXPECT_EQ(apps::scan_song_length(config(), "SONG.MOD", length), sound::PlayResult::NotAModule);
  // A playable song replaces the bad file, so the next refusal can come only from the missing
  // card.
  write_song({"", {0}, 127, {}, SongLength::How::Ends, 0});
  platform::MachineConfig no_card = config();
  no_card.card = platform::CardKind::None;
  EXPECT_EQ(apps::scan_song_length(no_card, "SONG.MOD", length), sound::PlayResult::NoCard);
}

TEST(DescribeLength, MinutesAndSecondsAndHowItEnds) {
  // The half second is dropped, not rounded up: 167.5 is 2 * 60 + 47.5.
  EXPECT_EQ(apps::describe_length({SongLength::How::Ends, 167.5}), "2:47");
  EXPECT_EQ(apps::describe_length({SongLength::How::Loops, 62.0}), "1:02 (loops)");
  EXPECT_EQ(apps::describe_length({SongLength::How::Limit, 600.0}), "10:00+");
}

}  // namespace
