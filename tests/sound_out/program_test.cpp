// The sound system run as a program that plays one named module: the order of its steps, the
// ways it ends early, and the room its module name may take.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "fixtures/sound_machine.h"
#include "sound/program.h"
#include "sound/sequencer.h"
#include "sound/standalone.h"

namespace {

using namespace sound_test;

struct Seen {
  int loaded = 0, steps = 0;
  int ticks_when_loaded = -1;
};

sound::PlayResult play(SoundMachine& pc, const std::string& name, Seen& seen, platform::Time seconds = 0) {
  platform::Machine machine(pc.config(), &pc.host);
  int ticks = 0;
  sound::set_tick_observer([&] { ++ticks; });
  sound::PlayHooks hooks;
  hooks.loaded = [&] {
    ++seen.loaded;
    seen.ticks_when_loaded = ticks;
  };
  platform::Time end = 0;
  hooks.step = [&] {
    if (seen.steps++ == 0) end = platform::machine().now() + seconds * platform::PS_PER_SECOND;
    if (platform::machine().now() >= end) return false;
    platform::idle();
    return true;
  };
  const sound::PlayResult result = sound::play_module(machine, name, hooks);
  sound::set_tick_observer({});
  return result;
}

TEST(PlayModule, LoadsStartsPlaysThenStopsAndReleases) {
  SoundMachine pc;
  pc.write_file("SONG.MOD", modfile::write(square_module()));
  Seen seen;
  EXPECT_EQ(play(pc, "SONG.MOD", seen, 1), sound::PlayResult::Played);
  EXPECT_EQ(seen.loaded, 1);
  EXPECT_EQ(seen.ticks_when_loaded, 0);  // before START, which runs the first ticks
  EXPECT_GT(seen.steps, 1);
  // The stand-alone player's rate, and a second of sound that is not silence.
  EXPECT_EQ(pc.host.byte_rate, sound::STANDALONE_RATE);
  EXPECT_NEAR(static_cast<double>(pc.host.played.size()), 22222.0, 300.0);
  EXPECT_NE(std::count(pc.host.played.begin(), pc.host.played.end(), uint8_t{0x80}),
            static_cast<std::ptrdiff_t>(pc.host.played.size()));
  EXPECT_EQ(sound::state().play_state, sound::IDLE);
  EXPECT_FALSE(sound::state().module.loaded);  // released
}

TEST(PlayModule, EndsEarlyWithTheReason) {
  const std::string longest(sound::LONGEST_MODULE_NAME, 'A');
  struct Case {
    const char* name;
    std::string module_name;
    bool write_module;
    platform::CardKind card;
    sound::PlayResult result;
    bool loaded;
  };
  const Case cases[] = {
      {"no such file", "NONE.MOD", false, platform::CardKind::Stereo, sound::PlayResult::NotAModule, false},
      {"a file that is no module", "TEXT.MOD", false, platform::CardKind::Stereo, sound::PlayResult::NotAModule, false},
      {"no card", "SONG.MOD", true, platform::CardKind::None, sound::PlayResult::NoCard, true},
      {"the longest name goes on to the load", longest, false, platform::CardKind::Stereo,
       sound::PlayResult::NotAModule, false},
      {"a name longer than the room", longest + "A", false, platform::CardKind::Stereo,
       sound::PlayResult::NameTooLong, false},
  };
  for (const Case& c : cases) {
    SoundMachine pc(Options{.card = c.card});
    if (c.write_module) pc.write_file(c.module_name, modfile::write(square_module()));
    pc.write_text("TEXT.MOD", "not a module at all");
    Seen seen;
    EXPECT_EQ(play(pc, c.module_name, seen), c.result) << c.name;
    EXPECT_EQ(seen.loaded, c.loaded ? 1 : 0) << c.name;
    EXPECT_EQ(seen.steps, 0) << c.name;
    EXPECT_FALSE(sound::state().module.loaded) << c.name;  // nothing left held
    EXPECT_FALSE(sound::play_failure_text(c.result).empty()) << c.name;
  }
}

// A name is copied only when it and its zero end before the room does: the memory after the
// room (here the next block's header) is never written.
TEST(PlaceName, FillsTheRoomAndNoMore) {
  SoundMachine pc;
  pc.run([&](uint16_t segment) {
    constexpr uint16_t FROM = 0x5000;
    constexpr uint32_t END = SoundMachine::PROGRAM_PARAGRAPHS * 16u;
    const uint8_t after = *platform::mem(segment, END & 0xFFFF);
    const std::string fits(END - FROM - 1, 'N');
    const std::optional<platform::Regs> placed = sound::place_name(segment, FROM, END, fits);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->ds, segment);
    EXPECT_EQ(placed->dx, FROM);
    EXPECT_EQ(*platform::mem(segment, FROM + fits.size() - 1), 'N');
    EXPECT_EQ(*platform::mem(segment, static_cast<uint16_t>(END - 1)), 0);
    EXPECT_EQ(*platform::mem(segment, END & 0xFFFF), after);

    EXPECT_FALSE(sound::place_name(segment, FROM, END, fits + "X"));
    EXPECT_EQ(*platform::mem(segment, END & 0xFFFF), after);
    EXPECT_FALSE(sound::place_name(segment, FROM, FROM, ""));
  });
}

}  // namespace
