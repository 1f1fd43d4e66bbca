#include <gtest/gtest.h>

#include "sound/commands.h"
#include "sound/period_table.h"
#include "song_fixture.h"

namespace sound::testing {
namespace {

using Sequencer = SongFixture;
using Position = std::pair<int, int>;

TEST_F(Sequencer, FirstRowIsReadAtTheSixthTick) {
  const Position expected[] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 1}};
  for (size_t i = 0; i < std::size(expected); ++i) {
    seq_tick();
    EXPECT_EQ(position(), expected[i]) << "after tick " << i + 1;
  }
  ticks(5);
  EXPECT_EQ(position(), Position(0, 2));
}

TEST_F(Sequencer, RowSixtyThreeLeadsToTheNextOrder) {
  rows(63);
  EXPECT_EQ(position(), Position(0, 63));
  rows(1);
  EXPECT_EQ(position(), Position(1, 0));
}

struct SongEndCase {
  uint8_t song_length, restart_order;
  uint8_t play_state;
  Position after;
};

class SongEnd : public SongFixture, public ::testing::WithParamInterface<SongEndCase> {};

TEST_P(SongEnd, PassingTheLastOrder) {
  const SongEndCase& c = GetParam();
  state().song_length = c.song_length;
  state().restart_order = c.restart_order;
  state().play_state = PLAYING;
  rows(64 * c.song_length);
  EXPECT_EQ(state().play_state, c.play_state);
  EXPECT_EQ(position(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Restart, SongEnd,
                         ::testing::Values(SongEndCase{4, 127, SONG_ENDED, {0, 0}},
                                           SongEndCase{4, 4, SONG_ENDED, {0, 0}},
                                           SongEndCase{4, 1, PLAYING, {1, 0}},
                                           SongEndCase{1, 0, PLAYING, {0, 0}}));

struct JumpCase {
  const char* name;
  uint8_t command, parameter;
  uint8_t song_length, restart_order;
  uint8_t play_state;
  Position after;  // once row 10 of order 2 has been read
};

class Jump : public SongFixture, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(Jump, LeavesThePatternAtTheEndOfTheRow) {
  const JumpCase& c = GetParam();
  state().song_length = c.song_length;
  state().restart_order = c.restart_order;
  state().play_state = PLAYING;
  state().order = 2;
  put(2, 10, 1, 0, 0, c.command, c.parameter);
  rows(10);
  EXPECT_EQ(position(), Position(2, 10));
  rows(1);
  EXPECT_EQ(state().play_state, c.play_state);
  EXPECT_EQ(position(), c.after);
  EXPECT_EQ(state().jump_pending, 0);
}

INSTANTIATE_TEST_SUITE_P(
    BreakAndJump, Jump,
    ::testing::Values(JumpCase{"D15", CMD_PATTERN_BREAK, 0x15, 8, 127, PLAYING, {3, 15}},
                      JumpCase{"D63", CMD_PATTERN_BREAK, 0x63, 8, 127, PLAYING, {3, 63}},
                      JumpCase{"D64", CMD_PATTERN_BREAK, 0x64, 8, 127, PLAYING, {3, 0}},
                      JumpCase{"DA5", CMD_PATTERN_BREAK, 0xA5, 8, 127, PLAYING, {3, 0}},
                      JumpCase{"DF9", CMD_PATTERN_BREAK, 0xF9, 8, 127, PLAYING, {3, 0}},
                      JumpCase{"B00", CMD_POSITION_JUMP, 0x00, 10, 127, PLAYING, {0, 0}},
                      JumpCase{"B05", CMD_POSITION_JUMP, 0x05, 10, 127, PLAYING, {5, 0}},
                      JumpCase{"B0CRestarts", CMD_POSITION_JUMP, 0x0C, 10, 2, PLAYING, {2, 0}},
                      JumpCase{"B0CEnds", CMD_POSITION_JUMP, 0x0C, 10, 127, SONG_ENDED, {0, 0}},
                      JumpCase{"BFFWraps", CMD_POSITION_JUMP, 0xFF, 200, 0, PLAYING, {127, 0}},
                      JumpCase{"D16OnLastOrder", CMD_PATTERN_BREAK, 0x16, 3, 127, SONG_ENDED, {0, 16}}),
    CaseName{});

// Every cell of a row comes from the order the row started in, a position jump on an earlier
// channel notwithstanding: a sample selected after the jump is this pattern's, and a break after
// it is this row's own (the common "B then D" row lands on the break's row of the jump's target).
TEST_F(Sequencer, ChannelsAfterAJumpReadTheirOwnRow) {
  struct Case {
    const char* name;
    uint8_t jump;
    uint8_t break_row;  // 0xFF: no break
    Position expected;
  };
  for (const Case& c : {Case{"B05", 0x05, 0xFF, {5, 0}}, Case{"B05 then D12", 0x05, 0x12, {5, 12}},
                        Case{"B00 then D03", 0x00, 0x03, {0, 3}}}) {
    sample(1, 100, 11);
    sample(2, 100, 22);
    put(2, 0, 0, 0, 0, CMD_POSITION_JUMP, c.jump);
    put(2, 0, 1, 0, 1, 0, 0);
    put(2, 0, 2, 0, 0, c.break_row == 0xFF ? 0 : CMD_PATTERN_BREAK, c.break_row == 0xFF ? 0 : c.break_row);
    // Row 0 of the order the jump leaves while the row is read (its target minus one; B00's 255
    // is order 127): not to be read.
    const int other = (c.jump + 255) & 0x7F;
    put(other, 0, 1, 0, 2, 0, 0);
    put(other, 0, 2, 0, 0, CMD_PATTERN_BREAK, 0x40);
    SoundState& s = state();
    s.order = 2;
    s.row = 0;
    s.tick = 0;
    rows(1);
    EXPECT_EQ(channel(1).volume, 11) << c.name;
    EXPECT_EQ(position(), c.expected) << c.name;
  }
}

// EE2: the row lasts three row periods, and the row's tick handlers run on the tick 0 of the
// second and the third as well. The row pointer moves on when the last period begins.
TEST_F(Sequencer, PatternDelayRepeatsTheRowPeriod) {
  put(0, 5, 0, 0, 0, CMD_EXTENDED, 0xE2);
  put(0, 5, 2, 0, 0, CMD_VOLUME_SLIDE, 0x01);
  channel(2).volume = 64;
  ticks(36);  // row 5 read
  EXPECT_EQ(position(), Position(0, 5));
  ticks(11);
  EXPECT_EQ(position(), Position(0, 5));
  ticks(1);
  EXPECT_EQ(position(), Position(0, 6));
  ticks(6);  // row 6 read
  EXPECT_EQ(position(), Position(0, 7));
  EXPECT_EQ(channel(2).volume, 64 - 17);
}

TEST_F(Sequencer, PatternLoopPlaysTheSpanThreeTimes) {
  put(0, 16, 0, 0, 0, CMD_EXTENDED, 0x60);
  put(0, 31, 0, 0, 0, CMD_EXTENDED, 0x62);
  std::vector<int> read;
  state().speed = 1;
  for (int i = 0; i < 32 + 16 + 16 + 2; ++i) {
    read.push_back(state().row);
    seq_tick();
  }
  std::vector<int> expected;
  for (int r = 0; r < 32; ++r) expected.push_back(r);
  for (int pass = 0; pass < 2; ++pass) {
    for (int r = 16; r < 32; ++r) expected.push_back(r);
  }
  expected.push_back(32);
  expected.push_back(33);
  EXPECT_EQ(read, expected);
}

TEST_F(Sequencer, SpeedOneRunsNoTickHandlers) {
  for (int r = 0; r < 4; ++r) put(0, r, 0, 0, 0, CMD_VOLUME_SLIDE, 0x01);
  channel(0).volume = 40;
  rows(4);
  EXPECT_EQ(channel(0).volume, 40);
  EXPECT_EQ(position(), Position(0, 4));
}

TEST_F(Sequencer, NothingMovesOnceTheSongHasEnded) {
  put(0, 0, 0, note(12), 0, CMD_VOLUME_SLIDE, 0x01);
  channel(0).volume = 40;
  state().play_state = SONG_ENDED;
  state().tick = 2;
  ticks(20);
  EXPECT_EQ(state().tick, 2);
  EXPECT_EQ(position(), Position(0, 0));
  EXPECT_EQ(channel(0).volume, 40);
  EXPECT_EQ(channel(0).note, 0);
}

TEST_F(Sequencer, NoteStartsTheSelectedSampleAtItsPeriod) {
  const SampleInfo& s1 = sample(1, 2000, 50, 100, 800);
  put(0, 0, 0, note(12), 1, 0, 0);
  rows(1);
  const ChannelState& ch = channel(0);
  EXPECT_EQ(ch.sample_number, 1);
  EXPECT_EQ(ch.voice_data, s1.data);
  EXPECT_EQ(ch.period, 428);
  EXPECT_EQ(ch.step, state().step_dividend / 428);
  EXPECT_EQ(ch.volume, 50);
  EXPECT_EQ(ch.output_volume, 50);
  EXPECT_EQ(ch.end, 2000);  // the full length first, then the loop
  EXPECT_EQ(ch.loop_start, 100);
  EXPECT_EQ(ch.loop_end, 900);
}

// A sample number without a note: the new sample's volume and loop points at once, on the voice
// that goes on playing the old data.
TEST_F(Sequencer, SampleWithoutNoteKeepsTheVoice) {
  const SampleInfo& s1 = sample(1, 2000, 50, 100, 800);
  sample(3, 500, 20);
  put(0, 0, 0, note(12), 1, 0, 0);
  put(0, 1, 0, 0, 3, 0, 0);
  rows(1);
  channel(0).position = 700;
  rows(1);
  const ChannelState& ch = channel(0);
  EXPECT_EQ(ch.voice_data, s1.data);
  EXPECT_EQ(ch.position, 700);
  EXPECT_EQ(ch.volume, 20);
  EXPECT_EQ(ch.output_volume, 20);
  EXPECT_EQ(ch.loop_end, 0);
  EXPECT_EQ(ch.sample_number, 3);
}

struct LoopCase {
  uint16_t loop_start, loop_length;
  uint16_t loop_end;  // 0: plays as not looped
};

class SampleLoop : public SongFixture, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(SampleLoop, SelectionDecidesTheLoop) {
  const LoopCase& c = GetParam();
  sample(1, 60000, 64, c.loop_start, c.loop_length);
  put(0, 0, 0, 0, 1, 0, 0);
  channel(0).end = 1234;
  rows(1);
  EXPECT_EQ(channel(0).loop_end, c.loop_end);
  EXPECT_EQ(channel(0).loop_start, c.loop_end == 0 ? 0 : c.loop_start);
  EXPECT_EQ(channel(0).end, c.loop_end == 0 ? 1234 : c.loop_end);
}

INSTANTIATE_TEST_SUITE_P(Loops, SampleLoop,
                         ::testing::Values(LoopCase{0, 8, 8}, LoopCase{10, 6, 0}, LoopCase{100, 0, 0},
                                           LoopCase{65000, 534, 65534},
                                           LoopCase{65000, 536, 0},     // ends at 65536: wraps to 0
                                           LoopCase{60000, 10000, 0}));  // wraps below its start

TEST_F(Sequencer, CellSampleNumbersAboveThirtyOneSelectNothing) {
  sample(1, 100, 30);
  put(0, 0, 0, note(12), 1, 0, 0);
  put(0, 1, 0, note(14), 33, 0, 0);
  rows(2);
  EXPECT_EQ(channel(0).sample_number, 1);
  EXPECT_EQ(channel(0).volume, 30);
  EXPECT_EQ(channel(0).period, 381);
}

TEST_F(Sequencer, TonePortamentoNoteDoesNotRestartTheVoice) {
  sample(1, 3000);
  put(0, 0, 0, note(12), 1, 0, 0);
  put(0, 1, 0, 320, 0, CMD_TONE_PORTAMENTO, 0x00);
  rows(1);
  channel(0).position = 999;
  rows(1);
  EXPECT_EQ(channel(0).position, 999);
  EXPECT_EQ(channel(0).period, 428);
  EXPECT_EQ(channel(0).porta_target, 320);
  EXPECT_EQ(channel(0).porta_direction, 1);
}

TEST_F(Sequencer, FinetuneCommandAppliesToItsOwnNote) {
  sample(1, 3000, 64, 0, 0, 0);
  put(0, 0, 0, note(12), 1, CMD_EXTENDED, 0x59);
  rows(1);
  EXPECT_EQ(channel(0).finetune, 9);
  EXPECT_EQ(channel(0).period, PERIOD_TABLE[9 * 48 + 12]);
}

TEST_F(Sequencer, NoteCodeBelowEveryEntryReadsOnIntoTheNextRow) {
  sample(1, 3000, 64, 0, 0, 3);
  sample(2, 3000, 64, 0, 0, 15);
  put(0, 0, 0, note(48), 1, 0, 0);
  put(0, 0, 1, note(48), 2, 0, 0);
  rows(1);
  EXPECT_EQ(channel(0).period, PERIOD_TABLE[4 * 48]);
  EXPECT_EQ(channel(1).period, PERIOD_TABLE[767]);
}

// ED2: at the row tick the earlier voice is sent to its end; the note starts at tick 2.
TEST_F(Sequencer, NoteDelayStartsTheNoteLater) {
  const SampleInfo& s1 = sample(1, 3000);
  const SampleInfo& s2 = sample(2, 1000);
  put(0, 0, 0, note(12), 1, 0, 0);
  put(0, 1, 0, note(24), 2, CMD_EXTENDED, 0xD2);
  ticks(6);
  channel(0).position = 500;
  ticks(6);
  EXPECT_EQ(channel(0).voice_data, s1.data);
  EXPECT_EQ(channel(0).position, 3000);  // the end the voice had
  EXPECT_EQ(channel(0).step, state().step_dividend / 428);
  ticks(2);
  EXPECT_EQ(channel(0).voice_data, s2.data);
  EXPECT_EQ(channel(0).position, 0);
  EXPECT_EQ(channel(0).end, 1000);
  EXPECT_EQ(channel(0).step, state().step_dividend / 214);
}

}  // namespace
}  // namespace sound::testing
