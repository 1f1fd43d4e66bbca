/*
 * Runs the row and tick command handlers on single channels built by hand, without playing a song,
 * and checks what each command leaves in the channel and in the shared sequencer state. A test
 * fills a ChannelState, hands it to the fixture with a tick number, and compares period, step,
 * volume or position with worked values. Pitch is checked through the step, which is the shared
 * step dividend divided by the period, so a command can change what sounds while the stored period
 * stays put. Tables of cases cover slides, portamento targets, vibrato waves and volumes; single
 * tests cover commands that remember values or act over several ticks.
 */
#include <gtest/gtest.h>

#include "sound/commands.h"
#include "sound/period_table.h"
#include "song_fixture.h"

namespace sound::testing {
namespace {

class Commands : public SongFixture {
 protected:
  // The channel's command on one tick: the row handler on tick 0, else the tick handler.
  void on_tick(ChannelState& ch, uint8_t tick) {
    // The handlers read the tick from the shared state, so it must be set before either is called.
    state().tick = tick;
    if (tick == 0) {
      run_row_command(ch);
    } else {
      run_tick_command(ch);
    }
  }
  // Fields not named here keep their defaults. The default period of 428 is an exact note in row 0
  // of the table, so commands that look up a note find it.
  ChannelState with(uint8_t command, uint8_t parameter, uint16_t period = 428) {
    ChannelState ch;
    ch.command = command;
    ch.parameter = parameter;
    ch.period = period;
    return ch;
  }
  // Truncates as the player's own division does: 41236 / 428 gives 96. The period must not be
  // zero.
  uint16_t step_of(uint16_t period) const { return static_cast<uint16_t>(state().step_dividend / period); }
};

struct SlideCase {
  const char* name;
  uint8_t command, parameter;
  uint16_t period;
  uint8_t tick;
  uint16_t expected;
};

class PitchSlide : public Commands, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(PitchSlide, MovesThePeriodWithinItsLimits) {
  const SlideCase& c = GetParam();
  ChannelState ch = with(c.command, c.parameter, c.period);
  on_tick(ch, c.tick);
  EXPECT_EQ(ch.period, c.expected);
  EXPECT_EQ(ch.step, step_of(c.expected));
}

// The limits are 113 and 856. Sliding up subtracts, so 200 - 255 stops at 113, and 0 - 16 must do
// so too rather than wrap to a huge unsigned period. The fine slides use the low digit of the
// parameter: 0x13 takes 300 to 297, and 0x2F takes 850 to 865, cut to 856.
INSTANTIATE_TEST_SUITE_P(
    Slides, PitchSlide,
    ::testing::Values(SlideCase{"UpClampsAt113", CMD_PORTAMENTO_UP, 0xFF, 200, 1, 113},
                      SlideCase{"UpFromZeroClamps", CMD_PORTAMENTO_UP, 0x10, 0, 1, 113},
                      SlideCase{"Up", CMD_PORTAMENTO_UP, 0x10, 428, 3, 412},
                      SlideCase{"UpRowTickOnlySetsStep", CMD_PORTAMENTO_UP, 0x10, 428, 0, 428},
                      SlideCase{"DownClampsAt856", CMD_PORTAMENTO_DOWN, 100, 800, 1, 856},
                      SlideCase{"Down", CMD_PORTAMENTO_DOWN, 0x08, 428, 2, 436},
                      SlideCase{"FineUpOnTickZero", CMD_EXTENDED, 0x13, 300, 0, 297},
                      SlideCase{"FineUpClamps", CMD_EXTENDED, 0x1F, 120, 0, 113},
                      SlideCase{"FineDownOnTickZero", CMD_EXTENDED, 0x2F, 850, 0, 856}),
    CaseName{});

TEST_F(Commands, FineSlidesWaitForTickZero) {
  for (uint8_t parameter : {uint8_t{0x13}, uint8_t{0x23}}) {
    ChannelState ch = with(CMD_EXTENDED, parameter, 300);
    // A marker that no slide from 300 would produce, so a needless recalculation of the step
    // shows.
    ch.step = 7;
    on_tick(ch, 1);
    EXPECT_EQ(ch.period, 300);
    EXPECT_EQ(ch.step, 7);
  }
}

TEST_F(Commands, ArpeggioCyclesBaseAndBothShifts) {
  ChannelState ch = with(CMD_ARPEGGIO, 0x37, 428);  // entry 12 of row 0
  // The tick modulo 3 picks the note: 1 adds the high digit (12 + 3 = 15), 2 adds the low digit
  // (12 + 7 = 19), and 0 returns to the base. The stored period must stay 428, since each tick
  // looks the note up from it.
  const uint16_t expected[] = {step_of(PERIOD_TABLE[15]), step_of(PERIOD_TABLE[19]), step_of(428),
                               step_of(PERIOD_TABLE[15]), step_of(PERIOD_TABLE[19])};
  for (uint8_t tick = 1; tick <= 5; ++tick) {
    on_tick(ch, tick);
    EXPECT_EQ(ch.step, expected[tick - 1]) << "tick " << int(tick);
    EXPECT_EQ(ch.period, 428);
  }
}

TEST_F(Commands, ArpeggioCountsOnThroughTheTableAndStopsAtItsEnd) {
  ChannelState ch = with(CMD_ARPEGGIO, 0xF0, PERIOD_TABLE[47]);
  on_tick(ch, 1);
  EXPECT_EQ(ch.step, step_of(PERIOD_TABLE[47 + 15]));  // into row 1
  ch.finetune = 15;
  // Finetune 15 starts at entry 15 * 48 = 720, so 767 is the last entry of the whole table. Adding
  // 15 would read past it; the last entry is used instead.
  ch.period = PERIOD_TABLE[767];
  on_tick(ch, 1);
  EXPECT_EQ(ch.step, step_of(PERIOD_TABLE[767]));
  ch.period = 20;  // below every entry: the step stays
  ch.step = 5;
  on_tick(ch, 4);
  EXPECT_EQ(ch.step, 5);
}

struct PortaCase {
  const char* name;
  uint8_t finetune;
  uint16_t period, target;
  uint16_t porta_target;
  uint8_t direction;
};

class PortaSetup : public Commands, public ::testing::WithParamInterface<PortaCase> {};

TEST_P(PortaSetup, SnapsTheTargetToANote) {
  const PortaCase& c = GetParam();
  ChannelState ch = with(CMD_TONE_PORTAMENTO, 0, c.period);
  ch.finetune = c.finetune;
  tone_portamento_setup(ch, c.target);
  EXPECT_EQ(ch.porta_target, c.porta_target);
  EXPECT_EQ(ch.porta_direction, c.direction);
}

// A target snaps to the first note at or below it, so 330 and 325 both become 320. Direction 0
// makes the period grow and 1 makes it shrink; a target equal to the current period becomes 0,
// meaning no slide. Finetunes 8 to 15 stand for negative tunings and take the entry before the
// match, 11 instead of 12.
INSTANTIATE_TEST_SUITE_P(
    Targets, PortaSetup,
    ::testing::Values(PortaCase{"Rising", 0, 300, 320, 320, 0}, PortaCase{"Falling", 0, 428, 330, 320, 1},
                      PortaCase{"Reached", 0, 320, 325, 0, 0},
                      PortaCase{"BelowAllTakesLast", 0, 100, 10, PERIOD_TABLE[47], 1},
                      PortaCase{"NegativeFinetuneOneDeeper", 9, 300, PERIOD_TABLE[9 * 48 + 12],
                                PERIOD_TABLE[9 * 48 + 11], 0}),
    CaseName{});

TEST_F(Commands, TonePortamentoSlidesToItsTargetAndStops) {
  // 300 + 40 would pass 320, so the period lands on the target exactly and the target is cleared
  // to end the slide.
  ChannelState ch = with(CMD_TONE_PORTAMENTO, 40, 300);
  ch.porta_target = 320;
  on_tick(ch, 1);
  EXPECT_EQ(ch.period, 320);
  EXPECT_EQ(ch.porta_target, 0);
  EXPECT_EQ(ch.porta_speed, 40);
  EXPECT_EQ(ch.parameter, 0);  // the speed is remembered, the cell's parameter spent
  ch.step = 9;
  on_tick(ch, 2);  // arrived: nothing more happens
  EXPECT_EQ(ch.period, 320);
  EXPECT_EQ(ch.step, 9);

  // With a zero parameter the remembered speed applies: 428 goes to 408, and the next 20 would
  // pass 400, so it stops there.
  ChannelState down = with(CMD_TONE_PORTAMENTO, 0, 428);
  down.porta_speed = 20;
  down.porta_target = 400;
  down.porta_direction = 1;
  on_tick(down, 1);
  EXPECT_EQ(down.period, 408);
  on_tick(down, 2);
  EXPECT_EQ(down.period, 400);
  EXPECT_EQ(down.porta_target, 0);
}

TEST_F(Commands, GlissandoSoundsTheSlideInSemitones) {
  ChannelState ch = with(CMD_TONE_PORTAMENTO, 5, 428);
  ch.porta_target = 300;
  ch.porta_direction = 1;
  ch.glissando = 1;
  on_tick(ch, 1);
  // Only the step is rounded to a note. The period keeps 423, so the slide goes on in its small
  // steps.
  EXPECT_EQ(ch.period, 423);
  EXPECT_EQ(ch.step, step_of(404));  // the first note at or above the pitch
}

// In both combined commands the parameter belongs to the volume slide alone: 0x20 adds 2 and 0x03
// takes 3 away. The slide or vibrato runs on its remembered settings, which must not be
// overwritten. For the vibrato, 0x44 moves the position by 4 * 4, and depth 4 at sine value 212
// gives 212 * 4 / 128 = 6.
TEST_F(Commands, VolumeSlideWithPortamentoOrVibrato) {
  ChannelState porta = with(CMD_TONE_PORTAMENTO_VOLUME_SLIDE, 0x20, 300);
  porta.porta_speed = 4;
  porta.porta_target = 320;
  porta.volume = 10;
  on_tick(porta, 1);
  EXPECT_EQ(porta.period, 304);
  EXPECT_EQ(porta.volume, 12);
  EXPECT_EQ(porta.porta_speed, 4);

  ChannelState vib = with(CMD_VIBRATO_VOLUME_SLIDE, 0x03, 428);
  vib.vibrato_command = 0x44;
  vib.vibrato_position = 40;
  vib.volume = 10;
  on_tick(vib, 1);
  EXPECT_EQ(vib.step, step_of(428 + 6));
  EXPECT_EQ(vib.vibrato_position, 56);
  EXPECT_EQ(vib.volume, 7);
  EXPECT_EQ(vib.vibrato_command, 0x44);
}

struct WaveCase {
  const char* name;
  uint8_t wave_control;
  uint8_t position;
  uint8_t command;  // speed and depth
  int delta;        // signed change of the period
  uint8_t next_position;
};

class Vibrato : public Commands, public ::testing::WithParamInterface<WaveCase> {};

TEST_P(Vibrato, OffsetsThePitchNotThePeriod) {
  const WaveCase& c = GetParam();
  ChannelState ch = with(CMD_VIBRATO, c.command, 428);
  ch.wave_control = c.wave_control;
  ch.vibrato_position = c.position;
  on_tick(ch, 1);
  EXPECT_EQ(ch.step, step_of(static_cast<uint16_t>(428 + c.delta)));
  EXPECT_EQ(ch.period, 428);
  EXPECT_EQ(ch.vibrato_position, c.next_position);
}

// The table index is position / 4 modulo 32, the offset is value * depth / 128 rounded down, and
// the position moves on by four times the speed. At 168 the index is 10, so 212 * 15 / 128 = 24,
// negative because the position is in the upper half. The square uses 255 throughout, so depth 8
// gives 15; waves 2 and 3 are both square. From 252, speed 2 wraps the byte to 4.
INSTANTIATE_TEST_SUITE_P(
    Waves, Vibrato,
    ::testing::Values(WaveCase{"SineA4", 0, 40, 0xA4, 6, 80},
                      WaveCase{"SineNegativePhase", 0, 168, 0x1F, -24, 172},  // k = 10, a = 212
                      WaveCase{"RampAtZeroIsFull", 1, 0, 0x1F, -29, 4},
                      WaveCase{"RampPositive", 1, 40, 0x1F, 9, 44},           // a = 80
                      WaveCase{"Square", 2, 200, 0x8F, -29, 232},
                      WaveCase{"SquareThree", 3, 4, 0x88, 15, 36},
                      WaveCase{"PositionWraps", 0, 252, 0x2F, -2, 4}),         // k = 31, a = 24
    CaseName{});

// Each digit is remembered by itself, and a zero digit keeps the old one: 0x30 over 0x55 gives
// 0x35, then 0x07 gives 0x37.
TEST_F(Commands, VibratoRemembersSpeedAndDepthSeparately) {
  ChannelState ch = with(CMD_VIBRATO, 0x30, 428);
  ch.vibrato_command = 0x55;
  on_tick(ch, 1);
  EXPECT_EQ(ch.vibrato_command, 0x35);
  ch.parameter = 0x07;
  on_tick(ch, 2);
  EXPECT_EQ(ch.vibrato_command, 0x37);
  ch.parameter = 0x00;
  on_tick(ch, 3);
  EXPECT_EQ(ch.vibrato_command, 0x37);
}

TEST_F(Commands, TremoloOffsetsTheOutputVolumeWithinItsRange) {
  // Depth 8 at sine index 13 (a = 244): delta 30.
  struct { uint8_t position; uint8_t volume; uint8_t output; } cases[] = {{52, 10, 0}, {180, 10, 40}, {180, 50, 64}};
  // Tremolo divides by 64, so 244 * 8 / 64 = 30. The lower half of the cycle subtracts: 10 - 30
  // stops at 0. The upper half adds: 10 + 30 is 40, and 50 + 30 is cut to 64.
  for (const auto& c : cases) {
    ChannelState ch = with(CMD_TREMOLO, 0x18);
    ch.tremolo_position = c.position;
    ch.volume = c.volume;
    on_tick(ch, 1);
    EXPECT_EQ(ch.output_volume, c.output) << int(c.position);
    EXPECT_EQ(ch.volume, c.volume);
    EXPECT_EQ(ch.tremolo_position, static_cast<uint8_t>(c.position + 4));
  }
}

struct VolumeCase {
  const char* name;
  uint8_t command, parameter;
  uint8_t tick;
  uint8_t volume, expected;
};

class Volume : public Commands, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(Volume, SetsVolumeAndOutputVolume) {
  const VolumeCase& c = GetParam();
  ChannelState ch = with(c.command, c.parameter);
  ch.volume = c.volume;
  // Outside the range 0 to 64, so it shows that the output volume was written even when the volume
  // itself does not change.
  ch.output_volume = 99;
  on_tick(ch, c.tick);
  EXPECT_EQ(ch.volume, c.expected);
  EXPECT_EQ(ch.output_volume, c.expected);
}

// Volumes stay within 0 to 64. In 0x41 the high digit wins, so 30 becomes 34 and the low digit is
// ignored. 0x50 is 80 and is cut to 64.
INSTANTIATE_TEST_SUITE_P(
    Volumes, Volume,
    ::testing::Values(VolumeCase{"A00", CMD_VOLUME_SLIDE, 0x00, 1, 30, 30},
                      VolumeCase{"A41IgnoresY", CMD_VOLUME_SLIDE, 0x41, 1, 30, 34},
                      VolumeCase{"A0FFloors", CMD_VOLUME_SLIDE, 0x0F, 1, 5, 0},
                      VolumeCase{"A80Ceils", CMD_VOLUME_SLIDE, 0x80, 1, 60, 64},
                      VolumeCase{"C50", CMD_SET_VOLUME, 0x50, 0, 10, 64},
                      VolumeCase{"C20", CMD_SET_VOLUME, 0x20, 0, 10, 32},
                      VolumeCase{"EA5", CMD_EXTENDED, 0xA5, 0, 62, 64},
                      VolumeCase{"EB5", CMD_EXTENDED, 0xB5, 0, 3, 0},
                      VolumeCase{"EC0CutsAtOnce", CMD_EXTENDED, 0xC0, 0, 40, 0},
                      VolumeCase{"EC3OnTick3", CMD_EXTENDED, 0xC3, 3, 40, 0}),
    CaseName{});

TEST_F(Commands, TickZeroAndTickYOnlyCommandsWaitOtherwise) {
  // The cut must match its tick exactly: 0xC3 does nothing on tick 2 or on tick 4.
  struct { uint8_t parameter; uint8_t tick; } waiting[] = {{0xA5, 1}, {0xB5, 2}, {0xC3, 2}, {0xC3, 4}, {0xC8, 5}};
  for (const auto& c : waiting) {
    ChannelState ch = with(CMD_EXTENDED, c.parameter);
    ch.volume = ch.output_volume = 30;
    on_tick(ch, c.tick);
    EXPECT_EQ(ch.volume, 30) << std::hex << int(c.parameter);
  }
}

TEST_F(Commands, SpeedAndTempo) {
  // Zero changes nothing, values up to 0x1F set the speed, and from 0x20 on they set the tick
  // divisor and leave the speed alone.
  struct { uint8_t parameter; uint8_t speed; uint8_t divisor; } cases[] = {
      {0x00, 3, 50}, {0x06, 6, 50}, {0x1F, 31, 50}, {0x20, 3, 34}, {0x7D, 3, 20}, {0xFF, 3, 12}};
  for (const auto& c : cases) {
    state().speed = 3;
    state().tick_divisor = 50;
    ChannelState ch = with(CMD_SET_SPEED, c.parameter);
    on_tick(ch, 0);
    EXPECT_EQ(state().speed, c.speed) << int(c.parameter);
    EXPECT_EQ(state().tick_divisor, c.divisor) << int(c.parameter);
  }
}

TEST_F(Commands, RetriggerRestartsOnEveryYthTick) {
  ChannelState ch = with(CMD_EXTENDED, 0x93);
  ch.sample_data = 0x30000;
  ch.sample_length = 900;
  ch.loop_start = 10;
  ch.loop_end = 200;
  for (uint8_t tick = 0; tick < 6; ++tick) {
    ch.voice_data = 0;  // the sample had ended
    ch.position = 77;
    ch.end = 5;
    on_tick(ch, tick);
    const bool restarted = tick % 3 == 0;
    EXPECT_EQ(ch.voice_data, restarted ? 0x30000u : 0u) << int(tick);
    EXPECT_EQ(ch.position, restarted ? 0 : 77) << int(tick);
    // A restart plays up to the full sample length of 900, not the loop end of 200, which itself
    // stays unchanged.
    EXPECT_EQ(ch.end, restarted ? 900 : 5) << int(tick);
    EXPECT_EQ(ch.loop_end, 200);
  }
  // A zero digit must mean no retrigger, since it cannot serve as the divisor of the tick.
  ChannelState never = with(CMD_EXTENDED, 0x90);
  never.position = 77;
  on_tick(never, 0);
  EXPECT_EQ(never.position, 77);
}

TEST_F(Commands, SampleOffsetMovesTheVoiceOrSendsItToItsEnd) {
  ChannelState ch = with(CMD_SAMPLE_OFFSET, 0x04);
  ch.end = 3000;
  ch.position = 0;
  on_tick(ch, 0);
  EXPECT_EQ(ch.position, 0x400);
  EXPECT_EQ(ch.offset_memory, 4);
  ch.parameter = 0;  // reuses the last offset
  ch.position = 17;
  on_tick(ch, 0);
  EXPECT_EQ(ch.position, 0x400);
  // 0x0C * 256 = 3072 lies past the end at 3000. The position stays, and the end is pulled back to
  // it, which leaves the voice nothing more to play.
  ch.parameter = 0x0C;  // 3072: past the end
  ch.position = 50;
  on_tick(ch, 0);
  EXPECT_EQ(ch.position, 50);
  EXPECT_EQ(ch.end, 50);
}

// The low digit of wave_control is set by 0x4y and the high digit by 0x7y, each keeping the other;
// glissando likewise keeps its high digit. The ticks differ on purpose: these settings also take
// effect after tick 0.
TEST_F(Commands, WaveformGlissandoAndFinetuneSettings) {
  ChannelState ch = with(CMD_EXTENDED, 0x46);
  ch.wave_control = 0x51;
  on_tick(ch, 0);
  EXPECT_EQ(ch.wave_control, 0x56);
  ch.parameter = 0x72;
  on_tick(ch, 3);
  EXPECT_EQ(ch.wave_control, 0x26);
  ch.parameter = 0x31;
  ch.glissando = 0x90;
  on_tick(ch, 1);
  EXPECT_EQ(ch.glissando, 0x91);
  ch.parameter = 0x5C;
  on_tick(ch, 2);
  EXPECT_EQ(ch.finetune, 12);
}

TEST_F(Commands, PatternDelayIsAskedOnlyOutsideADelay) {
  ChannelState ch = with(CMD_EXTENDED, 0xE2);
  on_tick(ch, 0);
  // The request is the digit plus one. While pattern_delay is set, the same command asks for
  // nothing, so a delayed row cannot renew its own delay.
  EXPECT_EQ(state().pattern_delay_request, 3);
  state().pattern_delay_request = 0;
  state().pattern_delay = 1;
  on_tick(ch, 0);
  EXPECT_EQ(state().pattern_delay_request, 0);
}

TEST_F(Commands, StepIsZeroForNoPeriodAndSaturatesForTinyOnes) {
  ChannelState ch;
  set_step(ch, 0);
  EXPECT_EQ(ch.step, 0);
  set_step(ch, 428);
  EXPECT_EQ(ch.step, 96);  // 22222 Hz: 41236 / 428
  // At 10000 Hz the dividend is above 65535, so a period of 1 overflows the 16-bit step and must
  // give 0xFFFF. The dividend of 41236 used above would still fit.
  state().step_dividend = AMIGA_CLOCK_X256 / 10000;
  set_step(ch, 1);
  EXPECT_EQ(ch.step, 0xFFFF);
}

}  // namespace
}  // namespace sound::testing
