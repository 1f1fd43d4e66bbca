// The configuration file and the small entries: what each line of SS.CFG sets, and the
// register contracts of entries 9-16.
#include <gtest/gtest.h>

#include "fixtures/sound_machine.h"
#include "sound/config.h"

namespace {

using namespace sound_test;
using sound::SoundState;

// Drives the configuration and register-level entries of the sound system inside an emulated PC.
// One group writes an SS.CFG, calls SND_INIT and looks at the resulting state; another goes on to
// load and start a module, because a configured rate is stored as read and limited only at the
// start. The last group passes values in registers and checks both the stored state and the
// registers that come back. The state is shared by all entries, so the order of calls within a run
// matters.
struct ConfigCase {
  const char* name;
  // The exact bytes of SS.CFG, line ends included, since a last line without a newline is expected
  // to have no effect.
  std::string file;
  std::function<void(const SoundState&)> check;
};

// Some rows pin down how keys are found. A line is searched in 256-byte pieces, so a key at byte
// 270 is found while one running from byte 250 to 271 is missed. An X before a key does no harm,
// but a doubled first D hides it.
TEST(ConfigFile, EachLineAndItsEdgeCases) {
  const std::string port_key = "SOUNDCARD BASE PORT = ";
  const std::vector<ConfigCase> cases{
      {"port 260", port_key + "260\n",
       [](const SoundState& s) {
         // The ports lie at fixed distances from the base: 4, 5, 6, Ah, Ch and Eh. The next two
         // rows check just the reset port, so 256h there means base 250h and 286h means base 280h.
         EXPECT_EQ(s.settings.mixer_index_port, 0x264);
         EXPECT_EQ(s.settings.mixer_data_port, 0x265);
         EXPECT_EQ(s.settings.dsp_reset_port, 0x266);
         EXPECT_EQ(s.settings.dsp_read_port, 0x26A);
         EXPECT_EQ(s.settings.dsp_write_port, 0x26C);
         EXPECT_EQ(s.settings.dsp_status_port, 0x26E);
       }},
      {"port 2 CR", port_key + "2\r\n", [](const SoundState& s) { EXPECT_EQ(s.settings.dsp_reset_port, 0x256); }},
      {"port digit 0", port_key + "200\n", [](const SoundState& s) { EXPECT_EQ(s.settings.dsp_reset_port, 0x286); }},
      {"irq 07", "SOUNDCARD IRQ NUMBER = 07\n", [](const SoundState& s) { EXPECT_EQ(s.settings.irq_number, 7); }},
      {"irq one digit: 55 refused", "SOUNDCARD IRQ NUMBER = 5\r\n",
       [](const SoundState& s) { EXPECT_EQ(s.settings.irq_number, 5); }},
      {"irq 10 refused", "SOUNDCARD IRQ NUMBER = 03\nSOUNDCARD IRQ NUMBER = 10\n",
       [](const SoundState& s) { EXPECT_EQ(s.settings.irq_number, 3); }},
      {"dma 3", "SOUNDCARD DMA NUMBER = 3\n", [](const SoundState& s) { EXPECT_EQ(s.settings.dma_channel, 3); }},
      {"rate 11025", "DEFAULT SAMPLINGRATE = 11025\n", [](const SoundState& s) { EXPECT_EQ(s.mix_rate, 11025); }},
      {"rate 08000", "DEFAULT SAMPLINGRATE = 08000\n", [](const SoundState& s) { EXPECT_EQ(s.mix_rate, 8000); }},
      {"rate 24000 unlimited", "DEFAULT SAMPLINGRATE = 24000\n", [](const SoundState& s) { EXPECT_EQ(s.mix_rate, 24000); }},
      {"rate 00000 stored as read", "DEFAULT SAMPLINGRATE = 00000\n",
       [](const SoundState& s) { EXPECT_EQ(s.mix_rate, 0); }},
      {"rate 99999 wraps in 16 bits", "DEFAULT SAMPLINGRATE = 99999\n",
       [](const SoundState& s) { EXPECT_EQ(s.mix_rate, 99999 - 65536); }},
      {"mode 3", "DEFAULT MUSIC MODE = 3\n", [](const SoundState& s) { EXPECT_EQ(s.music_mode, 3); }},
      {"system 1", "DEFAULT MUSIC SYSTEM = 1\n", [](const SoundState& s) { EXPECT_EQ(s.settings.music_system, 1); }},
      {"compatibility", "SYSTEM COMPATIBILITY = 1\n",
       [](const SoundState& s) { EXPECT_EQ(s.settings.system_compatibility, 1); }},
      {"two keys: the earlier in the table wins", "DEFAULT MUSIC MODE = 1 DEFAULT MUSIC SYSTEM = 1\n",
       [](const SoundState& s) {
         EXPECT_EQ(s.settings.music_system, 1);
         // The mode keeps its default 0, although its key comes first on the line.
         EXPECT_EQ(s.music_mode, 0);
       }},
      {"the later line wins", "DEFAULT MUSIC MODE = 1\nDEFAULT MUSIC MODE = 2\n",
       [](const SoundState& s) { EXPECT_EQ(s.music_mode, 2); }},
      {"unended last line", "DEFAULT MUSIC MODE = 1", [](const SoundState& s) { EXPECT_EQ(s.music_mode, 0); }},
      {"extra D", "DDEFAULT MUSIC MODE = 1\n", [](const SoundState& s) { EXPECT_EQ(s.music_mode, 0); }},
      {"extra X", "XDEFAULT MUSIC MODE = 1\n", [](const SoundState& s) { EXPECT_EQ(s.music_mode, 1); }},
      {"case matters", "default music mode = 1\n", [](const SoundState& s) { EXPECT_EQ(s.music_mode, 0); }},
      {"key at byte 270 of a 300-byte line", std::string(270, '.') + "DEFAULT MUSIC MODE = 2" + std::string(8, '.') + "\n",
       [](const SoundState& s) { EXPECT_EQ(s.music_mode, 2); }},
      {"key across the 256-byte cut", std::string(250, '.') + "DEFAULT MUSIC MODE = 2\n",
       [](const SoundState& s) { EXPECT_EQ(s.music_mode, 0); }},
  };
  for (const ConfigCase& c : cases) {
    // A new machine for each case keeps one file's settings from showing up in the next case.
    SoundMachine pc;
    pc.write_text("SS.CFG", c.file);
    pc.run([&](uint16_t) {
      // Refused or unmatched values do not make the entry fail; carry stays clear for them.
      EXPECT_FALSE(call(sound::SND_INIT).carry) << c.name;
      SCOPED_TRACE(c.name);
      c.check(sound::state());
    });
  }
}

// The start holds a configured rate to what the output carries in the mode the card reset
// fixes, and leaves every other rate as it is: 0 and rates whose time-constant quotient passes a
// byte go up to the lowest carried; rates whose ring passes its region go down to the highest,
// which stereo puts higher than mono.
TEST(ConfigFile, TheStartHoldsOnlyTheRatesTheOutputCannotCarry) {
  struct Case {
    const char* rate;
    bool stereo;
    uint16_t expected;
  };
  // The rates sit on both sides of each limit. 1000000 / 3906 gives 256, one too many for a byte,
  // while 3907 gives 255. The upper limit comes from the ring size: 26265 in mono, 27903 in
  // stereo, so 26266 is lowered in mono but kept in stereo.
  const Case cases[] = {
      {"00000", false, 3907}, {"00000", true, 3907},  {"03906", false, 3907}, {"03906", true, 3907},
      {"03907", false, 3907}, {"03907", true, 3907},  {"08000", false, 8000}, {"24000", true, 24000},
      {"26265", false, 26265}, {"26266", false, 26265}, {"26266", true, 26266}, {"27903", true, 27903},
      {"27904", true, 27903}, {"60000", false, 26265}, {"60000", true, 27903},
  };
  for (const Case& c : cases) {
    SoundMachine pc;
    pc.write_file("SONG.MOD", modfile::write(square_module()));
    // The system line is what selects stereo; without it the default gives mono output.
    pc.write_text("SS.CFG", std::string("DEFAULT SAMPLINGRATE = ") + c.rate + "\n" +
                                (c.stereo ? "DEFAULT MUSIC SYSTEM = 1\n" : ""));
    pc.run([&](uint16_t segment) {
      call(sound::SND_INIT);
      ASSERT_FALSE(call(sound::SND_LOAD_MODULE, name_at(segment, "SONG.MOD")).carry);
      ASSERT_FALSE(call(sound::SND_START).carry);
      const SoundState& s = sound::state();
      const std::string name = std::string(c.rate) + (c.stereo ? " stereo" : " mono");
      EXPECT_EQ(s.stereo_output, c.stereo ? 1 : 0) << name;
      EXPECT_EQ(s.mix_rate, c.expected) << name;
      // What the held rate is for: the time constant's quotient within a byte, the ring within
      // its region.
      EXPECT_LE(1'000'000u / s.mix_rate, 255u) << name;
      EXPECT_LE(s.ring_bytes, sound::RING_REGION_BYTES) << name;
      EXPECT_GT(s.ring_bytes, s.lead_bytes) << name;
      call(sound::SND_STOP);
    });
  }
}

TEST(ConfigFile, MissingFileSetsCarryButCompletesTheHandlerAddresses) {
  SoundMachine pc;
  pc.run([&](uint16_t segment) {
    // This has to be a copy: sound::state() returns the live state, and a reference would compare
    // it with itself after the call.
    const SoundState before = sound::state();
    EXPECT_TRUE(call(sound::SND_INIT).carry);
    const SoundState& s = sound::state();
    // The handler offsets are constants, but the segment is known only at run time, so the entry
    // must fill it in even when it reports failure.
    EXPECT_EQ(s.timer_vector, (platform::FarPtr{sound::TIMER_HANDLER_OFFSET, segment}));
    EXPECT_EQ(s.card_vector, (platform::FarPtr{sound::CARD_HANDLER_OFFSET, segment}));
    EXPECT_EQ(s.mix_rate, before.mix_rate);
    EXPECT_EQ(s.settings.dsp_reset_port, before.settings.dsp_reset_port);
  });
}

TEST(SmallEntries, RateVolumePositionAndMode) {
  SoundMachine pc;
  pc.run([&](uint16_t) {
    SoundState& s = sound::state();
    // This entry holds rates to 10000-22222, both ends included, unlike the configuration file,
    // where 24000 is stored unchanged.
    for (const auto& [in, stored] : std::vector<std::pair<uint16_t, uint16_t>>{
             {9999, 10000}, {30000, 22222}, {22222, 22222}, {10000, 10000}, {11025, 11025}}) {
      platform::Regs r;
      r.ax = in;
      call(sound::SND_SET_MIX_RATE, r);
      EXPECT_EQ(s.mix_rate, stored) << in;
    }
    struct Volume {
      uint8_t master, music, effects, music_gain, effect_gain;
    };
    // The gains fit ((master + 1) * level) >> 8: master 127 and music 200 give 128 * 200 / 256 =
    // 100. Master 255 leaves a level unchanged.
    for (const Volume& v : {Volume{255, 255, 255, 255, 255}, Volume{0, 255, 255, 0, 0}, Volume{127, 200, 100, 100, 50},
                            Volume{255, 1, 0, 1, 0}}) {
      platform::Regs r;
      // The 12h in AH and the value in DX are no part of the volumes; they are there to show that
      // the call preserves the registers.
      r.ax = 0x1200 | v.master;
      r.bx = static_cast<uint16_t>(v.music | (v.effects << 8));
      r.dx = 0x3456;
      const platform::Regs out = call(sound::SND_SET_VOLUME, r);
      EXPECT_EQ(s.music_gain, v.music_gain) << int{v.master} << " " << int{v.music};
      EXPECT_EQ(s.effect_gain, v.effect_gain) << int{v.master} << " " << int{v.effects};
      EXPECT_EQ(out.ax, r.ax);
      EXPECT_EQ(out.bx, r.bx);
      EXPECT_EQ(out.dx, r.dx);
      // The getter returns the three levels as they were set, not the gains computed from them.
      const platform::Regs got = call(sound::SND_GET_VOLUME);
      EXPECT_EQ(got.al(), v.master);
      EXPECT_EQ(got.bl(), v.music);
      EXPECT_EQ(got.bh(), v.effects);
    }
    platform::Regs r;
    r.ax = 200;
    // A nonzero row beforehand, so that the 0 below proves the call cleared it.
    s.row = 17;
    call(sound::SND_SET_POSITION, r);
    // 72 is 200 with bit 7 cleared.
    EXPECT_EQ(s.order, 72);
    EXPECT_EQ(s.row, 0);
    r.ax = 0x5500;
    s.order = 3;
    s.row = 11;
    const platform::Regs position = call(sound::SND_GET_POSITION, r);
    // Only AL receives the order; the 55h in AH comes back untouched.
    EXPECT_EQ(position.ax, 0x5503);
    EXPECT_EQ(position.bx, 11);
    r.ax = 7;
    call(sound::SND_SET_MODE, r);
    EXPECT_EQ(s.music_mode, 3);
    EXPECT_EQ(call(sound::SND_GET_MODE).al(), 3);
    r.ax = 200;
    call(sound::SND_SET_RESTART, r);
    // Unlike the position, the restart order is stored in full, bit 7 included.
    EXPECT_EQ(s.restart_order, 200);
  });
}

}  // namespace
