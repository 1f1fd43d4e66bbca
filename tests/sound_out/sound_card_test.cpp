// The card as a device: its bytes come from the DMA channel at the time constant's rate, a block
// ends with one interrupt, and the host hears silence while the speaker is off or the mixer is
// at zero.
#include <gtest/gtest.h>

#include "fixtures/sound_machine.h"
#include "platform/sound_card.h"
#include "sound/card_driver.h"

namespace {

using namespace sound_test;

constexpr uint16_t DATA_OFFSET = 0x4000;

// Exactly `duration` of machine time, whatever events come in between.
void pass(platform::Time duration) { platform::machine().advance(duration); }

void dsp(std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) sound::dsp_write(b);
}

TEST(SoundCard, PlaysABlockAtItsRateAndInterruptsOnceAtItsEnd) {
  struct Case {
    const char* name;
    bool speaker;
    bool mixer_zero;
    bool audible;
  };
  for (const Case& c : {Case{"audible", true, false, true}, Case{"speaker off", false, false, false},
                        Case{"mixer at zero", true, true, false}}) {
    SoundMachine pc;
    pc.run([&](uint16_t segment) {
      platform::Machine& m = platform::machine();
      ASSERT_FALSE(sound::reset_card());
      if (!c.speaker) dsp({0xD3});
      if (c.mixer_zero) {
        for (uint8_t reg : {uint8_t{0x22}, uint8_t{0x02}}) {
          platform::out8(0x224, reg);
          platform::out8(0x225, 0);
        }
      }
      for (uint16_t i = 0; i < 16; ++i) *platform::mem(segment, static_cast<uint16_t>(DATA_OFFSET + i)) = static_cast<uint8_t>(i + 1);
      int interrupts = 0;
      m.set_vector(0x0D, platform::register_routine([&](platform::Regs&) {
        ++interrupts;
        platform::in8(0x22E);
        platform::out8(0x20, 0x20);
      }));
      platform::out8(0x21, static_cast<uint8_t>(platform::in8(0x21) & ~(1 << 5)));
      sound::program_dma(segment, DATA_OFFSET, 16);
      sound::set_time_constant(156);  // 100 us a byte, the clock ticking from this write
      const platform::Time clock = m.now() - platform::PORT_ACCESS_COST;
      pc.host.played.clear();
      dsp({0x14, 9, 0});               // 10 bytes, from the clock's next tick
      pass(clock + 550 * platform::PS_PER_US - m.now());
      EXPECT_EQ(m.card()->bytes_played(), 5u) << c.name;  // at 100, 200, 300, 400, 500 us
      EXPECT_EQ(interrupts, 0) << c.name;
      pass(2 * platform::PS_PER_MS);
      EXPECT_EQ(m.card()->bytes_played(), 10u) << c.name;
      EXPECT_EQ(interrupts, 1) << c.name;
      ASSERT_EQ(pc.host.played.size(), 10u) << c.name;
      for (uint8_t i = 0; i < 10; ++i) EXPECT_EQ(pc.host.played[i], c.audible ? i + 1 : 0x80) << c.name << " " << int{i};
      EXPECT_EQ(pc.host.byte_rate, 10000u);
    });
  }
}

TEST(SoundCard, AMaskedChannelStallsTheCard) {
  SoundMachine pc;
  pc.run([&](uint16_t segment) {
    platform::Machine& m = platform::machine();
    ASSERT_FALSE(sound::reset_card());
    sound::program_dma(segment, DATA_OFFSET, 16);
    sound::set_time_constant(156);
    dsp({0x14, 9, 0});
    pass(250 * platform::PS_PER_US);
    const uint64_t before = m.card()->bytes_played();
    platform::out8(0x0A, 0x05);  // mask channel 1
    pass(500 * platform::PS_PER_US);
    EXPECT_EQ(m.card()->bytes_played(), before);
    EXPECT_TRUE(m.card()->outputting());
    platform::out8(0x0A, 0x01);
    pass(2 * platform::PS_PER_MS);
    EXPECT_EQ(m.card()->bytes_played(), 10u);
  });
}

}  // namespace

namespace {

TEST(SoundCard, AResetDropsABlockEndNobodyAcknowledged) {
  sound_test::SoundMachine pc;
  pc.run([&](uint16_t segment) {
    platform::Machine& m = platform::machine();
    ASSERT_FALSE(sound::reset_card());
    int interrupts = 0;
    m.set_vector(0x0D, platform::register_routine([&](platform::Regs&) {
      ++interrupts;
      platform::in8(0x22E);
      platform::out8(0x20, 0x20);
    }));
    platform::out8(0x21, static_cast<uint8_t>(platform::in8(0x21) | (1 << 5)));  // line 5 masked
    sound::program_dma(segment, DATA_OFFSET, 16);
    sound::set_time_constant(156);
    dsp({0x14, 3, 0});  // a 4-byte block ends while its line is masked
    pass(2 * platform::PS_PER_MS);
    platform::out8(0x226, 1);  // the DSP reset alone, without the status read that acknowledges
    pass(10 * platform::PS_PER_US);
    platform::out8(0x226, 0);
    platform::out8(0x21, static_cast<uint8_t>(platform::in8(0x21) & ~(1 << 5)));
    pass(2 * platform::PS_PER_MS);
    EXPECT_EQ(interrupts, 0);
  });
}

}  // namespace

namespace {

// Block after block, as a driver restarts the card from its block-end interrupt: the card's
// sample clock never slips, so byte n of the whole stream is due exactly n periods after the
// first, however long the handler takes to restart it (within a period), and however other
// interrupts (the BIOS timer's) delay that handler.
TEST(SoundCard, BytesLeaveAtTheClocksRateAcrossEveryBlock) {
  struct Case {
    const char* name;
    uint8_t time_constant;
    uint32_t block;  // bytes per DSP block
    int blocks;
  };
  for (const Case& c : {Case{"22 kHz, 16-byte blocks", 211, 16, 1500}, Case{"10 kHz, 3-byte blocks", 156, 3, 3000},
                        Case{"the intro's rate and 64 KiB blocks", 211, 0x10000, 3}}) {
    platform::Machine m;
    platform::MachineScope scope(m);
    platform::SoundCard& card = *m.card();
    const auto count = static_cast<uint16_t>(c.block - 1);
    const auto start_block = [&] {
      for (uint8_t b : {uint8_t{0x14}, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)}) platform::out8(0x22C, b);
    };
    const platform::Time period = static_cast<platform::Time>(256 - c.time_constant) * platform::PS_PER_US;
    platform::Time first = 0;
    int interrupts = 0, checked = 0;
    // Where the next byte is due must be where n periods put it, after every restart and after
    // every wait.
    const auto check = [&](const char* where) {
      if (!card.outputting()) return;
      ++checked;
      ASSERT_EQ(card.next_byte_time(), first + card.bytes_played() * period) << c.name << ", " << where;
    };
    m.set_vector(0x0D, m.register_routine([&](platform::Regs&) {
      ++interrupts;
      platform::in8(0x22E);
      start_block();
      check("restarted");
      platform::out8(0x20, 0x20);
    }));
    platform::out8(0x21, static_cast<uint8_t>(platform::in8(0x21) & ~(1 << 5)));
    for (auto [port, value] : std::initializer_list<std::pair<uint16_t, uint8_t>>{
             {0x0A, 0x05}, {0x0B, 0x59}, {0x0C, 0}, {0x02, 0}, {0x02, 0}, {0x03, 0xFF}, {0x03, 0xFF}, {0x83, 2}, {0x0A, 0x01}}) {
      platform::out8(port, value);
    }
    for (uint8_t b : {uint8_t{0x40}, c.time_constant}) platform::out8(0x22C, b);
    first = m.now() - platform::PORT_ACCESS_COST + period;  // the clock's next tick after the write
    start_block();
    check("started");
    while (interrupts < c.blocks) {
      platform::idle();
      check("waiting");
    }
    EXPECT_EQ(card.bytes_played(), uint64_t{c.block} * static_cast<uint64_t>(c.blocks)) << c.name;
    EXPECT_GT(checked, c.blocks) << c.name;
  }
}

TEST(SoundCard, ByteRateCountsWholeHertzOfSampleFrames) {
  struct Case {
    uint8_t time_constant;
    bool stereo;
    uint32_t rate;
  };
  for (const Case& c : {Case{0, false, 3906}, Case{156, false, 10000}, Case{211, false, 22222}, Case{242, false, 71429},
                        Case{245, false, 90909}, Case{245, true, 90910}, Case{233, true, 43478}, Case{255, false, 1000000}}) {
    platform::Machine m;
    platform::MachineScope scope(m);
    for (uint8_t b : {uint8_t{0x40}, c.time_constant}) platform::out8(0x22C, b);
    platform::out8(0x224, 0x0E);
    platform::out8(0x225, c.stereo ? 0x02 : 0x00);
    EXPECT_EQ(m.card()->byte_rate(), c.rate) << int{c.time_constant} << (c.stereo ? " stereo" : " mono");
  }
}

}  // namespace
