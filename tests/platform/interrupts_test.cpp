// The 8259 pair as the program sees it: priorities, in-service holding, masks, nesting, and the
// vector table as the only road to a handler.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/pic.h"

namespace platform {
namespace {

uint8_t vector_of(uint8_t line) { return static_cast<uint8_t>(line < 8 ? 0x08 + line : 0x70 + line - 8); }

struct InterruptsTest : ::testing::Test {
  Machine m;
  MachineScope scope{m};
  std::vector<std::string> log;

  // A handler that logs its entry and exit; `body` runs in between, before the EOI when `eoi`.
  void hook(uint8_t line, std::function<void()> body = {}, bool eoi = true) {
    m.set_vector(vector_of(line), m.register_routine([this, line, body, eoi](Regs&) {
      log.push_back("enter " + std::to_string(line) + (m.interrupts_enabled() ? " IF" : ""));
      if (body) body();
      if (eoi) {
        if (line >= 8) out8(0xA0, 0x20);
        out8(0x20, 0x20);
      }
      log.push_back("leave " + std::to_string(line));
    }));
  }
  void unmask_all() {
    out8(0x21, 0x00);
    out8(0xA1, 0x00);
  }
};

TEST_F(InterruptsTest, PendingRequestsAreTakenInPriorityOrderWhenInterruptsComeBack) {
  unmask_all();
  for (uint8_t line : std::initializer_list<uint8_t>{7, 3, 10, 5}) hook(line);
  cli();
  for (uint8_t line : std::initializer_list<uint8_t>{7, 5, 10, 3}) m.raise_irq(line);
  EXPECT_TRUE(log.empty());
  sti();
  // The slave's lines rank with the master's line 2: after 1, before 3.
  const std::vector<std::string> expected{"enter 10", "leave 10", "enter 3", "leave 3",
                                          "enter 5",  "leave 5",  "enter 7", "leave 7"};
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(m.interrupts_enabled());
}

// Nothing in service: the master's lowest unmasked request wins, the slave's requests standing
// on its line 2 only while that line and the slave's own mask let them through.
TEST_F(InterruptsTest, RequestsWithNothingInServiceFollowBothMasks) {
  struct Case {
    std::vector<uint8_t> raised;
    uint8_t master_mask, slave_mask;
    std::vector<std::string> entered;
  };
  const std::vector<Case> cases{
      {{9, 1}, 0x00, 0x00, {"enter 1", "enter 9"}},
      {{8, 15, 6}, 0x00, 0x00, {"enter 8", "enter 15", "enter 6"}},
      {{12, 3}, 0x04, 0x00, {"enter 3"}},             // the cascade line masked
      {{12, 3}, 0x00, 0x10, {"enter 3"}},             // the slave's own line masked
      {{12, 11, 3}, 0x00, 0x08, {"enter 12", "enter 3"}},
      {{14, 13}, 0xFB, 0x00, {"enter 13", "enter 14"}},  // only the cascade open on the master
      {{7, 0}, 0x01, 0x00, {"enter 7"}},
  };
  for (uint8_t line = 0; line < 16; ++line) {
    if (line != 2) hook(line);
  }
  for (const Case& c : cases) {
    log.clear();
    cli();
    out8(0x21, c.master_mask);
    out8(0xA1, c.slave_mask);
    for (uint8_t line : c.raised) m.raise_irq(line);
    sti();
    std::vector<std::string> entered;
    for (const std::string& entry : log) {
      if (entry.rfind("enter", 0) == 0) entered.push_back(entry);
    }
    EXPECT_EQ(entered, c.entered) << "masks " << int{c.master_mask} << "/" << int{c.slave_mask};
    // What the masks held back is still requested, and clears for the next case.
    cli();
    for (uint8_t line : c.raised) m.lower_irq(line);
    sti();
  }
}

// Every form of end of interrupt, on each chip: the plain 20h and 20h with level bits end the
// chip's highest-priority line in service, the specific form (60h + level) the line it names.
TEST_F(InterruptsTest, EachEndOfInterruptFormEndsItsLine) {
  unmask_all();
  for (uint8_t line : {3, 5, 10}) hook(line, {}, false);  // handlers that leave their line in service
  for (uint8_t line : {5, 3, 10}) {
    m.raise_irq(line);
    in8(0x61);  // each comes in over the one before it
  }
  ASSERT_EQ(m.pic().in_service(false), 0x2C);  // lines 2 (the slave's 10), 3 and 5
  ASSERT_EQ(m.pic().in_service(true), 0x04);
  struct Step {
    uint16_t port;
    uint8_t command;
    uint8_t master_after, slave_after;
  };
  const std::vector<Step> steps{
      {0x20, 0x20, 0x28, 0x04},  // the cascade line, the highest
      {0x20, 0x67, 0x28, 0x04},  // specific for line 7, not in service: nothing ends
      {0x20, 0x65, 0x08, 0x04},  // specific: 5 ends before 3
      {0xA0, 0x20, 0x08, 0x00},  // the slave's own
      {0x20, 0x26, 0x00, 0x00},  // non-specific with level bits
  };
  for (const Step& step : steps) {
    out8(step.port, step.command);
    EXPECT_EQ(m.pic().in_service(false), step.master_after) << std::hex << int{step.command};
    EXPECT_EQ(m.pic().in_service(true), step.slave_after) << std::hex << int{step.command};
  }
}

TEST_F(InterruptsTest, HandlerThatEnablesInterruptsIsNestedOnlyByHigherPriority) {
  unmask_all();
  hook(3);
  hook(7);
  hook(5, [this] {
    m.raise_irq(7);  // lower priority: held off by 5 in service
    m.raise_irq(3);  // higher: comes as soon as the handler enables interrupts
    sti();
  });
  m.raise_irq(5);
  in8(0x61);  // any call is a window
  // 7 comes at the handler's own EOI, since it runs with interrupts enabled by then.
  const std::vector<std::string> expected{"enter 5", "enter 3", "leave 3", "enter 7", "leave 7", "leave 5"};
  EXPECT_EQ(log, expected);
}

TEST_F(InterruptsTest, WithoutEndOfInterruptTheLineAndLowerOnesStayHeldOff) {
  unmask_all();
  hook(4, {}, false);
  hook(6);
  hook(1);
  m.raise_irq(4);
  in8(0x61);
  m.raise_irq(4);
  m.raise_irq(6);
  in8(0x61);
  EXPECT_EQ(log, (std::vector<std::string>{"enter 4", "leave 4"}));
  m.raise_irq(1);  // higher priority still gets through
  in8(0x61);
  EXPECT_EQ(log.back(), "leave 1");
  const size_t before = log.size();
  out8(0x20, 0x20);  // the missing EOI: 4 comes again and again holds off 6
  EXPECT_EQ(std::vector<std::string>(log.begin() + before, log.end()), (std::vector<std::string>{"enter 4", "leave 4"}));
  out8(0x20, 0x20);
  EXPECT_EQ(std::vector<std::string>(log.begin() + before + 2, log.end()), (std::vector<std::string>{"enter 6", "leave 6"}));
}

TEST_F(InterruptsTest, SlaveInServiceHoldsOffTheWholeSlaveButNotTheMaster) {
  unmask_all();
  hook(11, [this] {
    m.raise_irq(9);   // slave, higher than 11, but the master sees its line 2 in service
    m.raise_irq(1);
    sti();
  });
  hook(9);
  hook(1);
  m.raise_irq(11);
  in8(0x61);
  // 9 waits until the master's EOI for the cascade, which the handler sends last.
  const std::vector<std::string> expected{"enter 11", "enter 1", "leave 1", "enter 9", "leave 9", "leave 11"};
  EXPECT_EQ(log, expected);
}

TEST_F(InterruptsTest, MaskedLineWaitsForItsUnmaskAndIsTakenAtThatWrite) {
  hook(5);
  hook(10);
  // As the BIOS leaves them: 5 and every slave line masked.
  EXPECT_EQ(in8(0x21) & 0x20, 0x20);
  EXPECT_EQ(in8(0xA1), 0xFF);
  m.raise_irq(5);
  m.raise_irq(10);
  in8(0x61);
  EXPECT_TRUE(log.empty());
  out8(0x21, static_cast<uint8_t>(in8(0x21) & ~0x20));
  EXPECT_EQ(log, (std::vector<std::string>{"enter 5", "leave 5"}));
  out8(0xA1, static_cast<uint8_t>(in8(0xA1) & ~0x04));
  EXPECT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2], "enter 10");
}

TEST_F(InterruptsTest, WithdrawnRequestIsNotTaken) {
  unmask_all();
  hook(5);
  cli();
  m.raise_irq(5);
  m.lower_irq(5);
  sti();
  EXPECT_TRUE(log.empty());
}

TEST_F(InterruptsTest, IrqTwoArrivesThroughTheSlaveAtTheOldVector) {
  unmask_all();
  hook(2);  // vector 0Ah, reached from int 71h as on an AT
  m.raise_irq(2);
  in8(0x61);
  EXPECT_EQ(log, (std::vector<std::string>{"enter 2", "leave 2"}));
  EXPECT_EQ(m.pic().in_service(false), 0);
  EXPECT_EQ(m.pic().in_service(true), 0);
}

TEST_F(InterruptsTest, UnclaimedLineIsAcknowledgedByTheBios) {
  unmask_all();
  m.raise_irq(5);
  m.raise_irq(12);
  in8(0x61);
  EXPECT_EQ(m.pic().in_service(false), 0);
  EXPECT_EQ(m.pic().in_service(true), 0);
  EXPECT_EQ(m.pic().requests(true), 0);
}

TEST_F(InterruptsTest, SoftwareInterruptGoesThroughTheVectorTable) {
  Regs regs;
  regs.ax = 0x3000;
  int86(0x21, regs);  // the DOS of the machine
  EXPECT_EQ(regs.al(), 5);

  const FarPtr dos = m.vector(0x21);
  int taken_over = 0;
  m.set_vector(0x21, m.register_routine([&](Regs& r) {
    ++taken_over;
    EXPECT_FALSE(m.interrupts_enabled());  // INT clears IF for the service
    call_far(dos, r);                      // chain to the old handler
  }));
  regs.ax = 0x3000;
  int86(0x21, regs);
  EXPECT_EQ(taken_over, 1);
  EXPECT_EQ(regs.al(), 5);
  EXPECT_TRUE(m.interrupts_enabled());
}

// Whatever leads a vector elsewhere between two interrupts is followed at the next: the program
// writing the table's bytes itself, a new routine placed at the old address, a handler replacing
// itself while it runs, and a vector left pointing at nothing.
TEST_F(InterruptsTest, EveryInterruptFollowsTheVectorAsItIsThen) {
  unmask_all();
  std::vector<std::string> ran;
  const auto routine = [&ran](std::string name) {
    return [&ran, name](Regs&) {
      ran.push_back(name);
      out8(0x20, 0x20);
    };
  };
  const auto interrupt = [&] {
    m.raise_irq(3);
    in8(0x61);
  };
  const uint8_t vector = vector_of(3);
  const FarPtr first = m.register_routine(routine("first"));
  m.set_vector(vector, first);
  interrupt();
  interrupt();

  const FarPtr second = m.register_routine(routine("second"));
  m.write16(vector * 4u, second.offset);  // the program's own store, no call of the machine
  m.write16(vector * 4u + 2, second.segment);
  interrupt();

  m.place_routine(second, routine("placed"));
  interrupt();

  m.place_routine(second, [&, name = std::string("self")](Regs&) {
    m.place_routine(second, routine("successor"));
    ran.push_back(name);  // its own state outlives the replacement until it returns
    out8(0x20, 0x20);
  });
  interrupt();
  interrupt();

  m.set_vector(vector, first);
  interrupt();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "first", "second", "placed", "self", "successor", "first"}));

  m.set_vector(vector, FarPtr{0x0000, 0x9000});
  EXPECT_THROW(interrupt(), std::logic_error);
}

TEST_F(InterruptsTest, CallToAnAddressWithoutRoutineIsAFault) {
  Regs regs;
  EXPECT_THROW(call_far(FarPtr{0x1234, 0x5678}, regs), std::logic_error);
  m.set_vector(0x60, FarPtr{0x0000, 0x9000});
  EXPECT_THROW(int86(0x60, regs), std::logic_error);

  const FarPtr chosen{0x0100, 0x2000};
  int called = 0;
  m.place_routine(chosen, [&](Regs&) { ++called; });
  call_far(FarPtr{0x0000, 0x2010}, regs);  // the same linear address, another segment:offset
  EXPECT_EQ(called, 1);
}

}  // namespace
}  // namespace platform
