// The score's language: note names, command mnemonics, and the pattern notation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tools/compose/score.h"
#include "tools/compose/vocabulary.h"

namespace {

// A period of 0 in the table marks a name that must be refused: an unknown letter, an octave
// outside 1 to 3, a lower-case letter or a missing dash.
TEST(Vocabulary, NoteNamesGiveProTrackerPeriods) {
  struct Case { const char* name; int period; };
  const Case cases[] = {{"C-1", 856}, {"C#1", 808}, {"A-2", 254}, {"C-2", 428}, {"B-3", 113},
                        {"H-2", 0},   {"C-4", 0},   {"C-0", 0},   {"c-2", 0},   {"C2", 0}};
  for (const Case& c : cases) {
    const auto period = compose::note_period(c.name);
    EXPECT_EQ(period.value_or(0), c.period) << c.name;
  }
}

// Parameters are hexadecimal, so vol.40 is volume 64. The words for command E take one digit, and
// the upper half of the parameter selects the effect: cut.2 becomes E with C2h.
TEST(Vocabulary, MnemonicsGiveCommandAndParameter) {
  struct Case { const char* word; int command, parameter; };
  const Case cases[] = {{"arp.37", 0x0, 0x37},   {"tone.06", 0x3, 0x06}, {"vib.52", 0x4, 0x52},
                        {"tonevol.30", 0x5, 0x30}, {"offset.0E", 0x9, 0x0E}, {"vslide.06", 0xA, 0x06},
                        {"vol.40", 0xC, 0x40},   {"cut.2", 0xE, 0xC2},   {"retrig.3", 0xE, 0x93},
                        {"loop.0", 0xE, 0x60},   {"pdelay.1", 0xE, 0xE1}, {"fvoldown.1", 0xE, 0xB1}};
  for (const Case& c : cases) {
    const compose::Command got = compose::parse_command(c.word);
    EXPECT_EQ(got.command, c.command) << c.word;
    EXPECT_EQ(got.parameter, c.parameter) << c.word;
  }
}

TEST(Vocabulary, RejectsWhatWouldWriteAWrongCell) {
  // Position moves have no mnemonic at all; the rest are typos the score must not survive.
  for (const char* word : {"jump.00", "break.00", "vol.41", "cut.12", "vib.5", "arp.3G", "vib."}) {
    EXPECT_THROW(compose::parse_command(word), std::invalid_argument) << word;
  }
}

// Gives each test a score directory named after it, with a song.txt that plays pattern 0 twice.
// The tests add p0.txt and may replace song.txt before they call read().
class ScoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("compose_score_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left, since a stale pattern file would be
    // read along with the new ones.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // The cue at order 1, row 0 wants its accent on row 63 of order 0, which is pattern 0.
    write("song.txt", "title test\norders 0 0\ncue 1 0 start\nalias K C-3:kick  # a kick\n");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void write(const std::string& name, const std::string& text) {
    // Opening truncates the old text, and the temporary stream closes at the end of the statement,
    // so the file is complete before read() opens it.
    std::ofstream(dir_ / name) << text;
  }
  // The list order sets the sample numbers: kick is 1, bass is 2.
  compose::Score read() { return compose::read_score(dir_, {"kick", "bass"}); }
  std::filesystem::path dir_;
};

TEST_F(ScoreFixture, RowsRepeatsAliasesAndSampleKeeping) {
  write("p0.txt",
        "pattern 0 test\n"
        "ch 0\n"
        "K . x2          # rows 0-3\n"
        "@62 .:vol.10 K!\n"
        "ch 1 bass\n"
        "@8 C#2 F-2:~:tone.04 .:arp.37 | A-1:kick\n");
  const compose::Score score = read();
  ASSERT_EQ(score.patterns.size(), 1u);
  const auto& rows = score.patterns[0].rows;
  EXPECT_EQ(rows[0][0].cell.period, 214);  // the alias: C-3
  EXPECT_EQ(rows[0][0].cell.sample, 1);
  EXPECT_EQ(rows[1][0].cell.period, 0);
  // x2 plays the pair "K ." twice, so the kick returns on row 2 and row 4 stays empty.
  EXPECT_EQ(rows[2][0].cell.sample, 1);
  EXPECT_EQ(rows[4][0].cell.sample, 0);
  EXPECT_EQ(rows[62][0].cell.command, 0xC);
  EXPECT_TRUE(rows[63][0].accent);
  EXPECT_EQ(rows[8][1].cell.period, 404);  // C#2: the '#' does not start a comment
  EXPECT_EQ(rows[8][1].cell.sample, 2);    // the channel's default instrument
  EXPECT_EQ(rows[9][1].cell.sample, 0);    // "~": keep the sample and its volume
  EXPECT_EQ(rows[9][1].cell.command, 0x3);
  EXPECT_EQ(rows[10][1].cell.parameter, 0x37);
  EXPECT_EQ(rows[11][1].cell.sample, 1);   // "|" takes no row; an instrument overrides the default
  // The "!" on row 63 answers the fixture's cue at (1, 0).
  EXPECT_TRUE(compose::check_accents(score).empty());
}

// K K fills rows 0 and 1, so @1 writes row 1 again; after @63 the second K would land on row 64.
// The line in each message counts from 1.
TEST_F(ScoreFixture, MistakesNameTheirFileAndLine) {
  struct Case { const char* pattern; const char* message; };
  const Case cases[] = {
      {"pattern 0\nch 0\nK K\n@1 K\n", "p0.txt:4: row 1 written twice"},
      {"pattern 0\nch 0\n@63 K K\n", "p0.txt:3: past row 63"},
      {"pattern 0\nch 0\nC-2\n", "p0.txt:3: a note with no instrument"},
      {"pattern 0\nch 1 bass\nC-2:kick:vol.10:cut.1\n", "p0.txt:3: two commands in one cell"},
      {"pattern 0\nch 4\n", "p0.txt:2: channel outside 0-3"},
      {"pattern 0\nch 0\nZ-2\n", "p0.txt:3: not a note"},
  };
  for (const Case& c : cases) {
    write("p0.txt", c.pattern);
    try {
      read();
      ADD_FAILURE() << "accepted: " << c.pattern;
    } catch (const std::runtime_error& e) {
      // Only runtime_error is caught here. The invalid_argument that parse_command throws is not
      // one, so it would escape and fail the test.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Order 1 names pattern 1, but the directory holds only pattern 0.
TEST_F(ScoreFixture, AnOrderListNamingAMissingPatternIsRefused) {
  write("song.txt", "orders 0 1\n");
  write("p0.txt", "pattern 0\n");
  EXPECT_THROW(read(), std::runtime_error);
}

}  // namespace
