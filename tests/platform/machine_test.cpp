// How the machine is put together: the 8086 address wrap, the vector table's defaults and the
// devices the configuration asks for.
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/machine.h"

namespace platform {
namespace {

TEST(Machine, AddressesWrapAtOneMebibyte) {
  Machine m;
  EXPECT_EQ(linear(0xFFFF, 0x0010), 0u);
  EXPECT_EQ(linear(0xFFFF, 0xFFFF), 0xFFEFu);
  m.write16(0xFFFFF, 0xBEEF);  // the high byte lands at 0
  EXPECT_EQ(m.read8(0xFFFFF), 0xEF);
  EXPECT_EQ(m.read8(0), 0xBE);
  EXPECT_EQ(m.at(0xFFFF, 0x0011), m.memory() + 1);
}

TEST(Machine, EveryVectorLeadsToARoutine) {
  Machine m;
  MachineScope scope(m);
  for (int n = 0; n < 256; ++n) {
    if (n == 0x20 || n == 0x21) continue;  // terminate and DOS need a program
    Regs regs;
    regs.ax = 0xFF00;  // a function number nobody implements
    EXPECT_NO_THROW(int86(static_cast<uint8_t>(n), regs)) << "vector " << n;
  }
}

TEST(Machine, ConfigurationDecidesTheCardAndExpandedMemory) {
  struct Case { CardKind card; bool ems; bool has_card; bool has_ems; };
  const Case cases[] = {
      {CardKind::Stereo, true, true, true},
      {CardKind::Mono, false, true, false},
      {CardKind::None, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.card));
    MachineConfig config;
    config.card = c.card;
    config.ems = c.ems;
    Machine m(config);
    EXPECT_EQ(m.card() != nullptr, c.has_card);
    EXPECT_EQ(m.ems() != nullptr, c.has_ems);
    // Without a manager, vector 67h is the BIOS's empty handler, with no device header.
    EXPECT_EQ(m.vector(0x67) == m.bios().default_handler(), !c.has_ems);
  }
}

}  // namespace
}  // namespace platform
