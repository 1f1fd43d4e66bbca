// The machine's schedule with devices of a test's own: events in time order across devices (equal
// times to the device attached first), lazy work caught up before port accesses, and a device
// whose schedule moves between "nothing coming" and a time.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/snapshot.h"

namespace platform {
namespace {

// Fires at the times it is given, in order, logging "name@time"; keeps lazy work due at
// `lazy_due` (NEVER: none), logging "name~upto" for each sync.
class ScriptedDevice : public Device {
 public:
  ScriptedDevice(Machine& m, std::string name, std::vector<Time> times, std::vector<std::string>& log)
      : machine_(m), name_(std::move(name)), times_(std::move(times)), log_(log) {}

  Time next_event() const override { return next_ < times_.size() ? times_[next_] : NEVER; }
  void fire_event() override {
    log_.push_back(name_ + "@" + std::to_string(machine_.now() / PS_PER_US));
    ++next_;
  }
  Time next_sync() const override { return lazy_due; }
  void sync(Time upto) override {
    log_.push_back(name_ + "~" + std::to_string(upto / PS_PER_US));
    lazy_due = NEVER;
  }
  void give_more(std::vector<Time> times) {
    times_.insert(times_.end(), times.begin(), times.end());
    machine_.reschedule(*this);
  }

  Time lazy_due = NEVER;

 private:
  Machine& machine_;
  std::string name_;
  std::vector<Time> times_;
  size_t next_ = 0;
  std::vector<std::string>& log_;
};

constexpr Time us(Time n) { return n * PS_PER_US; }

MachineConfig bare_machine() {
  MachineConfig config;
  config.card = CardKind::None;
  config.ems = false;
  return config;
}

struct ScheduleTest : ::testing::Test {
  Machine m{bare_machine()};
  MachineScope scope{m};
  std::vector<std::string> log;

  ScriptedDevice& add(std::string name, std::vector<Time> times) {
    devices.push_back(std::make_unique<ScriptedDevice>(m, std::move(name), std::move(times), log));
    m.attach(devices.back().get());
    return *devices.back();
  }
  void run_for(Time t) { m.advance(t); }

  std::vector<std::unique_ptr<ScriptedDevice>> devices;
};

TEST_F(ScheduleTest, EventsFireInTimeOrderAcrossDevicesAndEqualTimesGoToTheFirstAttached) {
  const Time start = m.now();
  add("a", {start + us(30), start + us(50), start + us(50)});
  add("b", {start + us(10), start + us(50)});
  ScriptedDevice& c = add("c", {});  // nothing coming until it is given times
  add("d", {start + us(20), start + us(50)});
  run_for(us(25));
  c.give_more({start + us(40), start + us(50)});
  run_for(us(100));
  const Time base = start / PS_PER_US;
  const auto at = [&](const char* name, Time t) { return std::string(name) + "@" + std::to_string(base + t); };
  const std::vector<std::string> expected{at("b", 10), at("d", 20), at("a", 30), at("c", 40), at("a", 50),
                                          at("a", 50), at("b", 50), at("c", 50), at("d", 50)};
  EXPECT_EQ(log, expected);
}

TEST_F(ScheduleTest, LazyWorkIsCaughtUpBeforeAPortAccessInAttachOrderAndOnlyWhereDue) {
  ScriptedDevice& first = add("first", {});
  ScriptedDevice& idle = add("idle", {});
  ScriptedDevice& second = add("second", {});
  (void)idle;
  const Time now = m.now();
  second.lazy_due = now;
  m.reschedule(second);
  first.lazy_due = now;
  m.reschedule(first);
  in8(0x61);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].substr(0, 6), "first~");
  EXPECT_EQ(log[1].substr(0, 7), "second~");
  // Work due later waits for an access at or after its time.
  log.clear();
  second.lazy_due = m.now() + us(5);
  m.reschedule(second);
  in8(0x61);
  EXPECT_TRUE(log.empty());
  run_for(us(10));
  in8(0x61);
  EXPECT_EQ(log.size(), 1u);
}

TEST(Schedule, AMachineSchedulesAtMostSixtyFourDevices) {
  Machine m{bare_machine()};
  std::vector<std::unique_ptr<Device>> extra;
  const auto attach_one = [&] {
    extra.push_back(std::make_unique<Device>());
    m.attach(extra.back().get());
  };
  // The machine attaches its own devices; fill up to the limit, then one more is refused.
  try {
    for (int i = 0; i < 64; ++i) attach_one();
    FAIL() << "a 65th device was attached";
  } catch (const std::logic_error&) {
  }
  ASSERT_FALSE(extra.empty());
  EXPECT_NO_THROW(m.attach(extra.front().get()));  // attaching again stays harmless
}

// The controller tells the machine when its pending state changes; a snapshot puts the controller
// back without that, and the machine must still see a request that was waiting at the snapshot.
TEST(Schedule, ARequestWaitingAtASnapshotIsTakenAfterRestore) {
  Machine m{bare_machine()};
  MachineScope scope(m);
  int taken = 0;
  m.set_vector(0x0B, m.register_routine([&taken](Regs&) {
    ++taken;
    out8(0x20, 0x20);
  }));
  cli();
  out8(0x21, static_cast<uint8_t>(in8(0x21) & ~(1 << 3)));
  m.raise_irq(3);
  Snapshot snapshot(m);
  sti();
  ASSERT_EQ(taken, 1);
  snapshot.restore();  // interrupts off again, line 3 requesting
  EXPECT_EQ(taken, 1);
  sti();
  EXPECT_EQ(taken, 2);
}

}  // namespace
}  // namespace platform
