// The "ULTRASND=" variable as the intro reads it from its environment block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intro/intro_main.h"
#include "platform/machine.h"

namespace {

struct Parsed {
  intro::UltrasndSettings settings;
  uint16_t ax = 0xFFFF;
  bool carry = false;
};

Parsed parse_with_environment(std::vector<std::string> environment) {
  platform::MachineConfig config;
  config.card = platform::CardKind::None;
  config.environment = std::move(environment);
  platform::Machine machine(config);
  Parsed parsed;
  platform::ProgramImage image;
  image.paragraphs = 0x100;
  machine.exec(image, [&](platform::Regs& entry) {
    intro::reset_state();
    platform::Regs result;
    intro::read_ultrasnd(entry.ds, result);
    parsed.settings = intro::state().ultrasnd;
    parsed.ax = result.ax;
    parsed.carry = result.carry;
  });
  return parsed;
}

struct Case {
  std::vector<std::string> environment;
  bool ok;
  uint16_t port;
  uint8_t dma1, dma2, irq1, irq2;
};

TEST(ReadUltrasnd, ParsesOrZeroesEveryField) {
  const std::vector<Case> cases = {
      {{"PATH=C:\\DOS", "ULTRASND=240,1,1,11,7"}, true, 0x240, 1, 1, 11, 7},
      {{"ULTRASND=240,1,1,B,7"}, true, 0x240, 1, 1, 11, 7},         // decimal fields take A-F
      {{"ULTRASND=240,1,1,11,7,99"}, true, 0x240, 1, 1, 11, 7},     // a sixth field is not read
      {{"ULTRASND=FFFF,255,0,0,0"}, true, 0xFFFF, 255, 0, 0, 0},
      {{"ultrasnd=240,1,1,11,7"}, false, 0, 0, 0, 0, 0},            // the name is case-sensitive
      {{"XULTRASND=240,1,1,11,7"}, false, 0, 0, 0, 0, 0},           // only at a string's start
      {{"ULTRASND=240,1,1,11"}, false, 0, 0, 0, 0, 0},              // four fields
      {{"ULTRASND=240,,1,11,7"}, false, 0, 0, 0, 0, 0},             // an empty field
      {{"ULTRASND=240,1,256,11,7"}, false, 0, 0, 0, 0, 0},          // a small field above 255
      {{"ULTRASND=10000,1,1,11,7"}, false, 0, 0, 0, 0, 0},          // the port above FFFFh
      {{"ULTRASND=0x240,1,1,11,7"}, false, 0, 0, 0, 0, 0},          // a prefix is no digit
      {{"COMSPEC=C:\\COMMAND.COM"}, false, 0, 0, 0, 0, 0},          // no variable at all
      {{}, false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment.empty() ? std::string("(empty)") : c.environment.back());
    const Parsed p = parse_with_environment(c.environment);
    EXPECT_EQ(p.carry, !c.ok);
    EXPECT_EQ(p.ax, c.ok ? 1 : 0);
    EXPECT_EQ(p.settings.port, c.port);
    EXPECT_EQ(p.settings.dma1, c.dma1);
    EXPECT_EQ(p.settings.dma2, c.dma2);
    EXPECT_EQ(p.settings.irq1, c.irq1);
    EXPECT_EQ(p.settings.irq2, c.irq2);
  }
}

}  // namespace
