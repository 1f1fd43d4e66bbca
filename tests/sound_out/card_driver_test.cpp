// The card driver's port traffic (recorded by a stand-in device), card detection, DMA
// programming read back through the controller's ports, and where the OutputBuffer's ring goes.
#include <gtest/gtest.h>

#include "fixtures/sound_machine.h"
#include "platform/dma.h"
#include "platform/sound_card.h"
#include "sound/card_driver.h"

namespace {

using namespace sound_test;

// Runs the card driver's routines inside an emulated PC and checks what reaches the hardware or
// the driver's state. Where the order of port writes matters, a recording device is mapped over
// the ports first and its list is compared write by write. Elsewhere the emulated DMA controller,
// card and DOS memory calls respond, and the tests read the outcome back from ports, the carry
// flag or sound::state(). The time constant test works on sound::state() alone, without a machine.
struct PortWrite {
  uint16_t port;
  uint8_t value;
  bool operator==(const PortWrite&) const = default;
};

// GoogleTest prints mismatching writes through this operator; int{} keeps the value from being
// printed as a character.
std::ostream& operator<<(std::ostream& os, const PortWrite& w) {
  return os << std::hex << "(" << w.port << ", " << int{w.value} << ")";
}

// Answers every read with `answer` (DSP never busy) and remembers every write.
class PortRecorder : public platform::Device {
 public:
  uint8_t in(uint16_t port) override {
    (void)port;
    return answer;
  }
  void out(uint16_t port, uint8_t value) override { writes.push_back({port, value}); }
  uint8_t answer = 0x00;
  std::vector<PortWrite> writes;
};

// The recorder stands in for the card at 220h and for the DMA controller.
void attach_recorder(PortRecorder& recorder) {
  // One recorder covers 220h-22Fh, 00h-0Fh and the page registers 81h-87h, so the order of writes
  // across the card and the DMA controller is kept in a single list.
  platform::Machine& m = platform::machine();
  m.map_ports(0x220, 16, &recorder);
  m.map_ports(0x00, 16, &recorder);
  m.map_ports(0x81, 7, &recorder);
}

TEST(CardDriver, MuteSilencesAMonoCardByItsDspAndAStereoCardByItsMixer) {
  struct Case {
    uint8_t music_system;
    std::vector<PortWrite> expected;
  };
  // System 2 masks DMA channel 1 (05h = mask bit 4 + channel 1), then sends the DSP D0h to halt
  // the transfer and D3h to turn the speaker off. System 1 writes index and data pairs to the
  // mixer, setting registers 22h and 02h to 0.
  for (const Case& c : {Case{2, {{0x0A, 0x05}, {0x22C, 0xD0}, {0x22C, 0xD3}}},
                        Case{1, {{0x224, 0x22}, {0x225, 0x00}, {0x224, 0x02}, {0x225, 0x00}}}}) {
    SoundMachine pc;
    pc.run([&](uint16_t) {
      PortRecorder recorder;
      attach_recorder(recorder);
      sound::state().settings.music_system = c.music_system;
      call(sound::SND_MUTE);
      EXPECT_EQ(recorder.writes, c.expected) << "music system " << int{c.music_system};
    });
  }
}

TEST(CardDriver, ProgramDmaWritesLengthLessOneAndThePageWithTheCarry) {
  SoundMachine pc;
  pc.run([&](uint16_t) {
    PortRecorder recorder;
    attach_recorder(recorder);
    sound::program_dma(0x1FFF, 0x0020, 6944);  // 1FFF0h + 20h = 20010h: page 2, address 0010h
    // The channel is masked first and unmasked last, so no transfer can run on half-written
    // registers. Write 0Ch resets the byte flip-flop, which makes the low byte of address and
    // count go first. The count is 6944 - 1 = 6943 = 1B1Fh, hence 1Fh then 1Bh.
    const std::vector<PortWrite> expected{{0x0A, 0x05}, {0x0B, 0x59}, {0x0C, 0x00}, {0x02, 0x10}, {0x02, 0x00},
                                          {0x03, 0x1F}, {0x03, 0x1B}, {0x83, 0x02}, {0x0A, 0x01}};
    EXPECT_EQ(recorder.writes, expected);
    EXPECT_EQ(sound::state().dma_page, 2);
    EXPECT_EQ(sound::state().dma_address, 0x0010);
  });
}

TEST(CardDriver, DmaProgrammingReadsBackThroughTheControllerPorts) {
  for (const uint8_t channel : {uint8_t{0}, uint8_t{1}, uint8_t{3}}) {
    SoundMachine pc;
    pc.run([&](uint16_t) {
      sound::state().settings.dma_channel = channel;
      // 23450h + 6 = 23456h, so the page is 2 and the address 3456h; 1000 bytes give a count of
      // 999.
      sound::program_dma(0x2345, 0x0006, 1000);
      platform::out8(0x0C, 0);
      const auto address_port = static_cast<uint16_t>(2 * channel);
      // Both bytes come from the same port, low then high. Separate declarators fix that order,
      // which operands of a single | expression would not.
      const uint8_t a_low = platform::in8(address_port), a_high = platform::in8(address_port);
      const uint8_t c_low = platform::in8(address_port + 1), c_high = platform::in8(address_port + 1);
      EXPECT_EQ(a_low | (a_high << 8), 0x3456) << int{channel};
      EXPECT_EQ(c_low | (c_high << 8), 999) << int{channel};
      EXPECT_EQ(platform::in8(sound::DMA_PAGE_PORTS[channel]), 0x02) << int{channel};
      const platform::Dma::Channel& state = platform::machine().dma().channel(channel);
      EXPECT_FALSE(state.masked);
      EXPECT_TRUE(state.auto_init());
      EXPECT_EQ(sound::dma_read_offset(), 0);
    });
  }
}

TEST(CardDriver, DetectionNeedsTheStatusBitAndTheAnswer) {
  struct Case {
    const char* name;
    platform::CardKind card;
    uint16_t card_port;
    bool fails;
  };
  for (const Case& c : {Case{"stereo card", platform::CardKind::Stereo, 0x220, false},
                        Case{"mono card", platform::CardKind::Mono, 0x220, false},
                        Case{"no card", platform::CardKind::None, 0x220, true},
                        Case{"card at another port", platform::CardKind::Stereo, 0x240, true}}) {
    SoundMachine pc({.card = c.card, .card_port = c.card_port});
    pc.run([&](uint16_t) {
      EXPECT_EQ(call(sound::SND_RESET_CARD).carry, c.fails) << c.name;
      // The pointer check covers the machine without a card. The card at 240h does exist, but
      // detection at 220h fails, so its speaker state is not checked.
      if (platform::machine().card() && !c.fails) {
        EXPECT_TRUE(platform::machine().card()->speaker_on()) << c.name;
      }
    });
  }
}

TEST(CardDriver, AStatusWithoutTheAnswerByteGetsNoSpeakerCommand) {
  for (const uint8_t status : {uint8_t{0x00}, uint8_t{0xFF}}) {  // bit 7 clear; bit 7 set but the data port gives FFh
    SoundMachine pc({.card = platform::CardKind::None});
    pc.run([&](uint16_t) {
      PortRecorder recorder;
      recorder.answer = status;
      platform::machine().map_ports(0x220, 16, &recorder);
      sound::state().settings.music_system = 1;
      EXPECT_TRUE(call(sound::SND_RESET_CARD).carry);
      // D1h is the DSP's speaker-on command. The writes are searched for it rather than compared
      // as a list, because the reset itself may write to the card.
      for (const PortWrite& w : recorder.writes) EXPECT_NE(w, (PortWrite{0x22C, 0xD1}));
    });
  }
}

TEST(CardDriver, TheRingStaysInOne64KiBPage) {
  struct Case {
    uint16_t paragraph_low;  // (segment AND 0FFFh)
    uint16_t ring_offset, volume_table_offset;
  };
  // The two cases lie one paragraph apart. Paragraph 0DFFh starts at DFF0h within its 64 KiB page,
  // and the ring stays at the front of the block. From 0E00h (E000h) the ring moves to offset
  // 4000h, which is 2000h into the next page, and the volume table takes the front.
  for (const Case& c : {Case{0x0DFF, 0x0000, 0x2000}, Case{0x0E00, 0x4000, 0x0000}}) {
    SoundMachine pc;
    pc.run([&](uint16_t) {
      // Learn where the next block goes, then fill up to just below the wanted paragraph.
      platform::Regs probe;
      probe.set_ah(0x48);
      probe.bx = 1;
      platform::int86(0x21, probe);
      ASSERT_FALSE(probe.carry);
      const uint16_t first = probe.ax;
      platform::Regs free_probe;
      free_probe.set_ah(0x49);
      free_probe.es = first;
      platform::int86(0x21, free_probe);
      // Picks the wanted paragraph in the 64 KiB page after the one holding first, so the target
      // lies above it. With first = 1234h and 0DFFh wanted, the target is 2DFFh.
      const auto target = static_cast<uint16_t>(((first + 0x1000) & 0xF000) | c.paragraph_low);
      platform::Regs filler;
      filler.set_ah(0x48);
      // In that example the filler gets 1BCAh paragraphs and ends before 2DFEh. That paragraph
      // holds the next header, so the next block starts at 2DFFh.
      filler.bx = static_cast<uint16_t>(target - first - 1);  // one paragraph for the next block's header
      platform::int86(0x21, filler);
      ASSERT_FALSE(filler.carry);
      ASSERT_FALSE(sound::alloc_dma_buffer());
      const sound::SoundState& s = sound::state();
      EXPECT_EQ(s.dma_segment, target);
      EXPECT_EQ(s.ring_offset, c.ring_offset);
      EXPECT_EQ(s.volume_table_offset, c.volume_table_offset);
      const uint32_t ring_start = platform::linear(s.dma_segment, s.ring_offset);
      EXPECT_EQ(ring_start >> 16, (ring_start + sound::RING_REGION_BYTES - 1) >> 16);
    });
  }
}

TEST(CardDriver, TimeConstantFollowsRateAndOutput) {
  struct Case {
    uint16_t rate;
    uint8_t stereo, expected;
  };
  // The constant is 256 less the whole microseconds per sample: 1000000 / 11025 gives 90, so 166.
  // Stereo doubles the byte rate: 22222 gives 45 in mono but 22 in stereo, so 234.
  for (const Case& c : {Case{22222, 0, 211}, Case{22222, 1, 234}, Case{10000, 0, 156}, Case{10000, 1, 206},
                        Case{11025, 0, 166}}) {
    sound::reset_state();
    sound::state().mix_rate = c.rate;
    sound::state().stereo_output = c.stereo;
    sound::compute_time_constant();
    EXPECT_EQ(sound::state().time_constant, c.expected) << c.rate << " " << int{c.stereo};
  }
}

}  // namespace
