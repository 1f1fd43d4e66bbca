// The stand-alone player: which word of the command line it plays, and what its keys change.
#include <gtest/gtest.h>

#include "fixtures/sound_machine.h"
#include "sound/sequencer.h"
#include "sound/standalone.h"

namespace {

using namespace sound_test;

TEST(StandalonePlayer, PlaysTheFirstWordOfTheCommandLineCutTo64Characters) {
  const std::string long_name(64, 'A');
  struct Case {
    std::string tail;
    bool plays;
  };
  // The fourth name has 65 characters while the file on disk has 64, so it plays only if the cut
  // falls exactly there. An unknown module still ends with code 0.
  for (const Case& c : {Case{"SONG.MOD", true}, Case{"SONG.MOD OTHER WORDS", true}, Case{"", false},
                        Case{long_name + "B", true}, Case{"NOSUCH.MOD", false}}) {
    SoundMachine pc({.command_tail = c.tail});
    pc.write_file("SONG.MOD", modfile::write(square_module()));
    pc.write_file(long_name, modfile::write(square_module()));
    pc.write_text("SS.CFG", "DEFAULT MUSIC MODE = 1\n");
    // Escape is queued before the run so that a playing module ends. Ticks are counted even so,
    // because starting runs the first ones at once.
    pc.host.keys = {0x1B};
    int ticks = 0;
    const int code = pc.run([&](uint16_t segment) {
      sound::set_tick_observer([&] { ++ticks; });
      platform::Regs regs;
      regs.ds = segment;
      sound::snd_standalone_main(regs);
    });
    sound::set_tick_observer({});
    EXPECT_EQ(code, 0) << c.tail;
    EXPECT_EQ(ticks > 0, c.plays) << c.tail;
    // The name, however long, never runs into the configuration file's name.
    EXPECT_EQ(sound::state().music_mode, c.tail.empty() ? 0 : 1) << c.tail;
  }
}

TEST(StandalonePlayer, KeysChangeVolumeModeAndRestart) {
  struct Case {
    std::vector<uint16_t> keys;
    uint8_t master, mode, restart;
  };
  // From a master volume of 255, '+' wraps the byte to 0 and '-' gives 254. Each '0' moves the
  // mode on by one, and the fourth brings 3 back to 0. The last case presses two keys together, so
  // it shows only their joint effect: restart_order goes from 127 to 0.
  for (const Case& c : {Case{{'+'}, 0, 0, 127}, Case{{'-'}, 254, 0, 127}, Case{{'0', '0', '0'}, 255, 3, 127},
                        Case{{'0', '0', '0', '0'}, 255, 0, 127}, Case{{'9', 'x'}, 255, 0, 0}}) {
    SoundMachine pc({.command_tail = "SONG.MOD"});
    pc.write_file("SONG.MOD", modfile::write(square_module()));
    pc.host.keys = c.keys;
    pc.host.keys.push_back(0x1B);
    pc.run([&](uint16_t segment) {
      platform::Regs regs;
      regs.ds = segment;
      sound::snd_standalone_main(regs);
    });
    const sound::SoundState& s = sound::state();
    EXPECT_EQ(s.master_volume, c.master) << c.keys.size();
    EXPECT_EQ(s.music_mode, c.mode) << c.keys.size();
    EXPECT_EQ(s.restart_order, c.restart) << c.keys.size();
    EXPECT_EQ(s.play_state, sound::IDLE);
  }
}

}  // namespace
