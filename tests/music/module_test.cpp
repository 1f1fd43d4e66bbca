// The built KALVOR.MOD as the loader will read it, and the score's cue accents against the
// presentation's cue map.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/compose/instruments.h"
#include "tools/compose/score.h"

namespace {

// A file that cannot be opened gives an empty vector, not an error, so the tests check the size
// before they index.
std::vector<uint8_t> module_bytes() {
  std::ifstream in(std::string(KALVOR_BIN_DIR) + "/KALVOR.MOD", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The high byte comes first: 01 02 reads as 258.
unsigned word_be(const std::vector<uint8_t>& b, size_t at) { return b[at] << 8 | b[at + 1]; }

struct SampleHeader {
  unsigned length, loop_start, loop_length;  // bytes
  unsigned finetune, volume;
};

// k counts from 0. The records of 30 bytes start after the 20-byte title, and 42 also skips the
// first record's 22-byte name; k = 1 reads from 72. Lengths and loop points are stored in 16-bit
// words, hence the doubling to bytes.
SampleHeader sample_header(const std::vector<uint8_t>& b, int k) {
  const size_t at = 42 + 30 * static_cast<size_t>(k);
  return {2 * word_be(b, at), 2 * word_be(b, at + 4), 2 * word_be(b, at + 6), b[at + 2], b[at + 3]};
}

// 64 rows of 4 channels with 4 bytes a cell.
constexpr size_t PATTERN_BYTES = 1024;
constexpr size_t PATTERNS_AT = 1084;

// Every position at which the picture changes: the timeline's scene cues, the four caption
// cues of the flash rotozoom, the strobe, and the closing scene's phase changes.
constexpr std::array<compose::Position, 23> PRESENTATION_CUES = {{
    {0, 0}, {0, 2}, {0, 4}, {0, 6}, {1, 0}, {1, 32}, {2, 0}, {3, 28}, {3, 60}, {4, 28}, {4, 60},
    {5, 58}, {5, 60}, {5, 63}, {8, 0}, {9, 30}, {10, 0}, {14, 0}, {15, 38}, {15, 48}, {16, 0},
    {19, 0}, {21, 0},
}};

// The order of the names matters: the score numbers its samples from 1 by their place in this
// list.
compose::Score the_score() {
  std::vector<std::string> names;
  for (const auto& i : compose::make_instruments()) names.push_back(i.mnemonic);
  return compose::read_score(std::string(KALVOR_SOURCE_DIR) + "/tools/compose/score", names);
}

TEST(Module, HeaderIsAFourChannelSongOfTwentyTwoOrdersThatEnds) {
  const std::vector<uint8_t> b = module_bytes();
  ASSERT_GT(b.size(), PATTERNS_AT);
  EXPECT_EQ(std::string(b.begin() + 1080, b.begin() + 1084), "M.K.");
  EXPECT_EQ(b[950], 22);   // song length
  EXPECT_GE(b[951], 22);   // no valid restart order: the song ends after order 21
  const uint8_t largest = *std::max_element(b.begin() + 952, b.begin() + 1080);
  // Pattern numbers start at 0, so a largest entry of 14 means 15 stored patterns.
  EXPECT_EQ(largest + 1, 15);  // patterns stored, counted over all 128 entries as the loader does
  size_t sample_bytes = 0;
  for (int k = 0; k < 31; ++k) sample_bytes += sample_header(b, k).length;
  // Header, patterns and samples must account for the whole file, with no byte missing or left
  // over.
  EXPECT_EQ(b.size(), PATTERNS_AT + 15 * PATTERN_BYTES + sample_bytes);
  EXPECT_LE(sample_bytes, 90u * 1024u);
}

TEST(Module, EightSamplesWithLoopsInsideThem) {
  const std::vector<uint8_t> b = module_bytes();
  ASSERT_GT(b.size(), PATTERNS_AT);
  int filled = 0;
  for (int k = 0; k < 31; ++k) {
    const SampleHeader s = sample_header(b, k);
    SCOPED_TRACE("sample " + std::to_string(k + 1));
    if (s.length == 0) continue;
    ++filled;
    EXPECT_LE(s.volume, 64u);
    EXPECT_EQ(s.finetune, 0u);
    // A loop length of one word, 2 bytes, is the format's way of saying that the sample does not
    // loop.
    if (s.loop_length > 2) {
      EXPECT_GE(s.loop_length, 8u);  // shorter loops play as unlooped
      EXPECT_LE(s.loop_start + s.loop_length, s.length);
    } else {
      EXPECT_EQ(s.loop_start, 0u);
    }
  }
  EXPECT_EQ(filled, 8);
  // The first eight slots hold them, in the order the score names them.
  for (int k = 0; k < 8; ++k) EXPECT_GT(sample_header(b, k).length, 0u) << "sample " << k + 1;
}

// Scans the stored patterns cell by cell, whether or not an order plays them. The command is the
// low half of a cell's third byte. A pattern has 64 * 4 = 256 cells, so cell 300 is reported as
// pattern 1.
TEST(Module, NoCommandMovesTheSongPosition) {
  const std::vector<uint8_t> b = module_bytes();
  ASSERT_GE(b.size(), PATTERNS_AT + 15 * PATTERN_BYTES);
  for (size_t cell = 0; cell < 15 * 64 * 4; ++cell) {
    const uint8_t command = b[PATTERNS_AT + 4 * cell + 2] & 0x0F;
    EXPECT_NE(command, 0xB) << "position jump in pattern " << cell / 256;
    EXPECT_NE(command, 0xD) << "pattern break in pattern " << cell / 256;
  }
}

// Playback stops when the position reads (21, 57), while row 56 plays: by then every channel
// must have been silenced and stay so.
TEST(Module, EveryChannelIsSilentBeforeThePlaybackStops) {
  const std::vector<uint8_t> b = module_bytes();
  ASSERT_GE(b.size(), PATTERNS_AT + 15 * PATTERN_BYTES);
  // The order table starts at 952, so this is the pattern played at order 21, the last one.
  const size_t pattern = b[952 + 21];
  for (size_t c = 0; c < 4; ++c) {
    // The row of the first volume-zero command that no later row undoes, or -1 while the channel
    // may still sound.
    int silenced_at = -1;
    for (size_t r = 0; r < 64; ++r) {
      // Cells run across the channels before going down the rows: row 2, channel 1 is cell 9, 36
      // bytes into the pattern.
      const size_t cell = PATTERNS_AT + pattern * PATTERN_BYTES + (r * 4 + c) * 4;
      const unsigned period = (b[cell] & 0x0F) << 8 | b[cell + 1];
      // The sample number is split: its high half sits in byte 0 above the period, its low half in
      // byte 2 above the command. Bytes 10h and 2Ch give sample 12h and command C.
      const unsigned sample = (b[cell] & 0xF0) | b[cell + 2] >> 4;
      const unsigned command = b[cell + 2] & 0x0F, parameter = b[cell + 3];
      // Counts as raising: a note, a sample number, a volume set above zero, a slide with an
      // upward part (A10 and up) and the fine slide up, EAx. A slide such as A05 only lowers the
      // volume and does not count.
      const bool raises = period != 0 || sample != 0 || (command == 0xC && parameter > 0) ||
                          (command == 0xA && parameter >= 0x10) ||
                          (command == 0xE && (parameter >> 4) == 0xA);
      // This reset must come before the next test, so that a note with volume 0 in the same cell
      // still counts as silenced on that row.
      if (raises) silenced_at = -1;
      if (command == 0xC && parameter == 0 && silenced_at < 0) silenced_at = static_cast<int>(r);
    }
    EXPECT_GE(silenced_at, 0) << "channel " << c << " is never silenced for good";
    EXPECT_LE(silenced_at, 55) << "channel " << c;
  }
}

TEST(Cues, TheScoreListsExactlyThePresentationsCues) {
  const compose::Score score = the_score();
  std::vector<compose::Position> listed;
  for (const compose::Cue& c : score.cues) listed.push_back({c.order, c.row});
  // Compared as sequences, so a missing, extra or misplaced cue fails; the cues' labels are left
  // out.
  EXPECT_EQ(listed, std::vector<compose::Position>(PRESENTATION_CUES.begin(), PRESENTATION_CUES.end()));
}

// Checks the accents twice: check_accents compares the score's marks with its own cue list, then
// the loop looks up each cue's accent row in the score and in the built module.
TEST(Cues, EachAccentIsANoteOnTheRowBeforeItsCue) {
  const compose::Score score = the_score();
  EXPECT_EQ(compose::check_accents(score), std::vector<std::string>{});
  const std::vector<uint8_t> b = module_bytes();
  ASSERT_GE(b.size(), PATTERNS_AT + 15 * PATTERN_BYTES);
  for (const compose::Position cue : PRESENTATION_CUES) {
    const compose::Position at = compose::accent_position({cue.order, cue.row, ""});
    SCOPED_TRACE("cue (" + std::to_string(cue.order) + ", " + std::to_string(cue.row) + ")");
    // The module's order table picks the pattern, and the same number then indexes the score's
    // patterns, so both must number them alike.
    const unsigned pattern = b[952 + static_cast<size_t>(at.order)];
    const auto& row = score.patterns[pattern].rows[static_cast<size_t>(at.row)];
    int accents = 0;
    for (size_t c = 0; c < 4; ++c) {
      if (!row[c].accent) continue;
      ++accents;
      // The module holds the marked hit: a note with its instrument, at that pattern and row.
      const size_t cell = PATTERNS_AT + pattern * PATTERN_BYTES + (static_cast<size_t>(at.row) * 4 + c) * 4;
      const unsigned period = (b[cell] & 0x0F) << 8 | b[cell + 1];
      const unsigned sample = (b[cell] & 0xF0) | b[cell + 2] >> 4;
      EXPECT_NE(period, 0u) << "channel " << c;
      EXPECT_NE(sample, 0u) << "channel " << c;
    }
    EXPECT_GT(accents, 0);
  }
}

// Cue (1, 10) needs an accent at order 1, row 9, and pattern 1 has none there. The mark in pattern
// 0, row 5 answers no cue; that pattern is played twice, yet the mark must be reported only once.
// The missing accent is listed before the stray one.
TEST(Cues, AccentCheckFindsAMissingAndAStrayAccent) {
  compose::Score score;
  score.orders = {0, 1, 0};
  score.patterns.resize(2);
  score.cues = {{1, 10, ""}, {2, 0, ""}};
  score.patterns[0].rows[5][2].accent = true;    // answers nothing (row 9 would be needed)
  score.patterns[1].rows[63][0].accent = true;   // before (2, 0): right
  const std::vector<std::string> problems = compose::check_accents(score);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("cue (1, 10)"), std::string::npos);
  EXPECT_NE(problems[1].find("pattern 0, row 5"), std::string::npos);
}

// Row 0 steps back to row 63 of the order before, as (8, 0) does to (7, 63). Cue (0, 0) has
// nothing before it and keeps its own position.
TEST(Cues, AccentPositionIsTheRowBefore) {
  struct Case { compose::Position cue, accent; };
  const Case cases[] = {{{0, 0}, {0, 0}}, {{0, 2}, {0, 1}}, {{8, 0}, {7, 63}}, {{5, 63}, {5, 62}}};
  for (const Case& c : cases) {
    EXPECT_EQ(compose::accent_position({c.cue.order, c.cue.row, ""}), c.accent)
        << c.cue.order << "," << c.cue.row;
  }
}

}  // namespace
