/*
 * Plays small songs through run_trace and checks the tab-separated table it writes. Each test
 * first writes SONG.MOD, then calls trace(), which hands back the play result and the table as
 * rows of fields. Row 0 is the header, so row n describes tick n.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/sound_machine.h"
#include "sound/trace.h"
#include "tools/modfile/modfile.h"

namespace sound::testing {
namespace {

class Trace : public sound_test::SoundProgram {
 protected:
  // The trace's lines, split into fields.
  std::vector<std::vector<std::string>> trace(std::optional<uint32_t> ticks, PlayResult& result) {
    std::FILE* out = std::tmpfile();
    result = run_trace(config(), "SONG.MOD", ticks, out);
    // The same stream is written and then read, and C requires a reposition between the two.
    std::rewind(out);
    std::vector<std::vector<std::string>> lines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, out)) {
      std::vector<std::string> fields;
      // The last character, the newline, is cut off; left in, it would stick to the final field
      // and spoil comparisons.
      std::stringstream line(std::string(buffer, std::strlen(buffer) - 1));
      for (std::string field; std::getline(line, field, '\t');) fields.push_back(field);
      lines.push_back(fields);
    }
    std::fclose(out);
    return lines;
  }
};

// The first three ticks come from snd_start, the next from the timer: the first row is read at
// the sixth, and its note shows there with its sample, volume and step.
TEST_F(Trace, OneLinePerTickFromTheFirstCall) {
  modfile::Module m;
  m.orders = {0};
  m.patterns.resize(1);
  m.samples[1].data = std::vector<int8_t>(64, 1);
  m.samples[1].volume = 48;
  // Samples count from 1 in a cell, so sample 2 is samples[1], with volume 48.
  m.patterns[0].rows[0][3] = modfile::Cell{2, 428, 0, 0};
  m.patterns[0].rows[1][0] = modfile::Cell{0, 0, 0xF, 0x7D};
  write_file("SONG.MOD", modfile::write(m));
  PlayResult result = PlayResult::NoCard;
  const auto lines = trace(20, result);
  EXPECT_EQ(result, PlayResult::Played);
  ASSERT_EQ(lines.size(), 21u);
  ASSERT_EQ(lines[0].size(), 5u + 4 * 4);
  EXPECT_EQ(lines[0][0], "tick");
  EXPECT_EQ(lines[0][17], "period3");
  const std::vector<std::string> tick5 = {"5", "0", "0", "6", "20"};
  EXPECT_EQ(std::vector<std::string>(lines[5].begin(), lines[5].begin() + 5), tick5);
  const std::vector<std::string> tick6 = {"6", "0", "1", "6", "20", "428", "48", "2", "96"};
  // Five general fields, then four per channel: channel 3 starts at 5 + 3 * 4 = 17.
  std::vector<std::string> seen(lines[6].begin(), lines[6].begin() + 5);
  seen.insert(seen.end(), lines[6].begin() + 17, lines[6].end());
  EXPECT_EQ(seen, tick6);
  EXPECT_EQ(lines[12][4], "20");
}

TEST_F(Trace, RunsToTheSongsEnd) {
  modfile::Module m;
  m.orders = {0};
  m.patterns.resize(1);
  m.patterns[0].rows[2][1] = modfile::Cell{0, 0, 0xD, 0x00};
  write_file("SONG.MOD", modfile::write(m));
  PlayResult result = PlayResult::NoCard;
  // Without a tick limit the run has to stop by itself at the song's end.
  const auto lines = trace(std::nullopt, result);
  EXPECT_EQ(result, PlayResult::Played);
  ASSERT_EQ(lines.size(), 1u + 18);  // rows 0-2 at speed 6; the break ends the one-order song
  // Rows 0, 1 and 2 are read at ticks 6, 12 and 18, so the last line already shows the position
  // wrapped to order 0, row 0.
  EXPECT_EQ(lines.back()[1], "0");
  EXPECT_EQ(lines.back()[2], "0");
}

TEST_F(Trace, AFileThatDoesNotLoadFailsWithoutALine) {
  write_file("SONG.MOD", {1, 2, 3});
  PlayResult result = PlayResult::Played;
  const auto lines = trace(5, result);
  EXPECT_EQ(result, PlayResult::NotAModule);
  // Not even the header is written when loading fails.
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace sound::testing
