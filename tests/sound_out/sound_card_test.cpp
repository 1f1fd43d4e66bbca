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
      sound::set_time_constant(156);  // 100 us a byte
      pc.host.played.clear();
      dsp({0x14, 9, 0});               // 10 bytes
      pass(450 * platform::PS_PER_US);
      EXPECT_EQ(m.card()->bytes_played(), 5u) << c.name;  // at 0, 100, 200, 300, 400 us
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
