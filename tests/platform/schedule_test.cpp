// The machine's schedule with devices of a test's own: events in time order across devices (equal
// times to the device attached first), lazy work caught up before port accesses, and a device
// whose schedule moves between "nothing coming" and a time.
#include <gtest/gtest.h>

#include <algorithm>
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
  Time fire_event() override {
    log_.push_back(name_ + "@" + std::to_string(machine_.now() / PS_PER_US));
    ++next_;
    return ScriptedDevice::next_event();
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
  // Every time still to come moves later by `by` (a device reprogrammed while it waits).
  void postpone(Time by) {
    for (size_t i = next_; i < times_.size(); ++i) times_[i] += by;
    machine_.reschedule(*this);
  }
  const std::vector<Time>& times() const { return times_; }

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

// Many interleavings at once: a fast device that mostly stays first, slower ones it overtakes and
// falls behind, equal times across devices, devices postponed while they wait (first, next or
// neither) and a device that gets its times midway. Whatever the schedule keeps to avoid
// scanning, the firing order must be the one of (time, attach order).
TEST_F(ScheduleTest, RandomSchedulesFireInTimeThenAttachOrder) {
  uint32_t seed = 12345;
  const auto next_random = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  for (int round = 0; round < 20; ++round) {
    log.clear();
    Machine machine{bare_machine()};
    MachineScope inner{machine};
    const Time start = machine.now();
    const Time span = us(2000);
    std::vector<std::unique_ptr<ScriptedDevice>> owned;
    const std::vector<uint32_t> steps{7, 40, 95, 300};  // microseconds between a device's events, at most
    for (size_t d = 0; d < steps.size(); ++d) {
      std::vector<Time> times;
      for (Time t = start + us(1 + next_random(steps[d])); t < start + span; t += us(next_random(steps[d]))) {
        times.push_back(t);
      }
      owned.push_back(std::make_unique<ScriptedDevice>(machine, std::string(1, static_cast<char>('a' + d)), times, log));
      machine.attach(owned.back().get());
    }
    // The late device: nothing until halfway, then times from there on.
    std::vector<Time> late;
    for (Time t = start + span / 2 + us(1 + next_random(30)); t < start + span; t += us(1 + next_random(60))) {
      late.push_back(t);
    }
    owned.push_back(std::make_unique<ScriptedDevice>(machine, "z", std::vector<Time>{}, log));
    machine.attach(owned.back().get());
    machine.advance(span / 2);
    owned.back()->give_more(late);
    for (size_t d = 0; d + 1 < owned.size(); ++d) {
      if (next_random(2) == 0) owned[d]->postpone(us(next_random(200)));
    }
    machine.advance(span);

    std::vector<std::pair<std::pair<Time, size_t>, std::string>> order;
    for (size_t d = 0; d < owned.size(); ++d) {
      for (Time t : owned[d]->times()) {
        order.push_back({{t, d}, std::string(1, d + 1 < owned.size() ? static_cast<char>('a' + d) : 'z') + "@" +
                                     std::to_string(t / PS_PER_US)});
      }
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::string> expected;
    for (const auto& entry : order) expected.push_back(entry.second);
    ASSERT_EQ(log, expected) << "round " << round;
  }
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
