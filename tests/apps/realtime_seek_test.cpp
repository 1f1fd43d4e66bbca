// The real-time host on a fake clock, without a window or sound: a pause holds the machine and
// its clock, a start at a point fast-forwards to it and plays on in step, and the timeline the
// window uses is the presentation's own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "apps/seek_option.h"
#include "apps/timeline_scan.h"
#include "intro/image.h"
#include "platform/host/realtime_host.h"
#include "sound/state.h"

namespace {

using namespace platform::host;
using platform::PS_PER_SECOND;
using platform::Time;

constexpr int64_t NS_PER_SECOND = 1'000'000'000;

// Host time that moves only when the machine waits for it.
class FakeTime : public TimeSource {
 public:
  int64_t now_ns() override { return now.load(); }
  void sleep_until_ns(int64_t t) override {
    if (t <= now.load()) return;
    now.store(t);
    ++sleeps;
  }
  std::atomic<int64_t> now{NS_PER_SECOND};
  std::atomic<uint64_t> sleeps{0};
};

struct Seen {
  uint64_t number;
  Time time;
  int order, row;
  bool operator==(const Seen&) const = default;
};

platform::MachineConfig presentation() {
  platform::MachineConfig config;
  config.data_directories = {KALVOR_BIN_DIR};
  return config;
}

// Records every retrace it shows; stops after `last_frame`; may pause itself at one frame.
class Recorder : public RealtimeHost {
 public:
  explicit Recorder(uint64_t last_frame) : RealtimeHost(RealtimeSettings{false, false, 1, false}), last_(last_frame) {
    set_time_source(&clock);
    set_position_probe([] { return MusicPosition{sound::state().order, sound::state().row}; });
  }
  void video_frame(const platform::VideoFrame& frame) override {
    const bool forwarding = fast_forwarding();
    if (!forwarding) record(frame);
    if (frame.number == pause_at) {
      pause(true);  // the host holds at this retrace, below
      const std::lock_guard<std::mutex> lock(seen_lock);
      holding = true;
      held.notify_all();
    }
    RealtimeHost::video_frame(frame);
    if (forwarding && !fast_forwarding()) record(frame);  // the point's retrace
    last_number_ = frame.number;
  }
  bool keep_running() override { return last_number_ < last_ && RealtimeHost::keep_running(); }

  void run_presentation(const SeekPoint& from = {}) {
    start_at(from);
    platform::Machine machine(presentation(), this);
    intro::run(machine);
  }

  void record(const platform::VideoFrame& frame) {
    const std::lock_guard<std::mutex> lock(seen_lock);
    seen.push_back({frame.number, frame.time, sound::state().order, sound::state().row});
  }

  FakeTime clock;
  uint64_t pause_at = 0;
  std::mutex seen_lock;
  std::condition_variable held;
  bool holding = false;
  std::vector<Seen> seen;

 private:
  uint64_t last_;
  uint64_t last_number_ = 0;
};

TEST(RealtimeSeek, APauseStopsTheMachineClockAndTheRunGoesOnAsIfNoneHadBeen) {
  constexpr uint64_t LAST = 1500, PAUSE_AT = 700;  // about 21 s and 10 s in
  Recorder straight(LAST);
  straight.run_presentation();
  const int64_t straight_host_time = straight.clock.now_ns();

  Recorder paused(LAST);
  paused.pause_at = PAUSE_AT;
  std::thread machine([&] { paused.run_presentation(); });
  {
    std::unique_lock<std::mutex> lock(paused.seen_lock);
    paused.held.wait(lock, [&] { return paused.holding; });
  }
  const Seen at_pause = paused.seen.back();
  // Ten seconds of host time go by while paused; the machine sees none of them.
  paused.clock.now += 10 * NS_PER_SECOND;
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  {
    const std::lock_guard<std::mutex> lock(paused.seen_lock);
    EXPECT_EQ(paused.seen.back(), at_pause) << "the machine ran on while paused";
  }
  paused.pause(false);
  machine.join();

  ASSERT_EQ(paused.seen.size(), straight.seen.size());
  EXPECT_EQ(paused.seen, straight.seen) << "every retrace has the same machine time and music position";
  const auto resumed = std::find(paused.seen.begin(), paused.seen.end(), at_pause) + 1;
  ASSERT_NE(resumed, paused.seen.end());
  EXPECT_LT(resumed->time - at_pause.time, PS_PER_SECOND / 50) << "the first retrace after the pause is the next one";
  EXPECT_NEAR(static_cast<double>(paused.clock.now_ns() - straight_host_time) / NS_PER_SECOND, 10, 0.01)
      << "the run took ten seconds longer in host time";
}

TEST(RealtimeSeek, AStartAtAPointShowsFromItsRetraceOnInStepWithAStraightRun) {
  constexpr uint64_t LAST = 3400;  // past scene 9 (frame 3176) and into it
  Recorder straight(LAST);
  straight.run_presentation();
  for (const char* where : {"scene 9", "2:0", "30.2"}) {
    std::string error;
    const auto point = apps::parse_seek_point(where, error);
    ASSERT_TRUE(point) << error;
    Recorder seeking(LAST);
    const int64_t before = seeking.clock.now_ns();
    seeking.run_presentation(*point);
    ASSERT_FALSE(seeking.seen.empty()) << where;
    const auto first = std::find(straight.seen.begin(), straight.seen.end(), seeking.seen.front());
    ASSERT_NE(first, straight.seen.end()) << where << ": the first frame shown is not one of the straight run's";
    EXPECT_TRUE(std::equal(seeking.seen.begin(), seeking.seen.end(), first)) << where;
    const double played = static_cast<double>(seeking.seen.back().time - seeking.seen.front().time) / PS_PER_SECOND;
    EXPECT_NEAR(static_cast<double>(seeking.clock.now_ns() - before) / NS_PER_SECOND, played, 0.05)
        << where << ": host time passes only from the point on";
  }
}

TEST(RealtimeSeek, WithoutSoundTheHostSleepsOncePerRetraceNotOncePerTimerTick) {
  // The music's timer ticks over a thousand times a second, fourteen times a retrace: the
  // machine lives through them on waking and the host sleeps only to each retrace.
  constexpr uint64_t LAST = 700;
  Recorder run(LAST);
  run.run_presentation();
  ASSERT_FALSE(run.seen.empty());
  const uint64_t retraces = run.seen.back().number;
  EXPECT_GE(retraces, LAST);
  EXPECT_LE(run.clock.sleeps.load(), retraces + retraces / 10);
}

TEST(RealtimeSeek, TheTimelineIsThePresentationsScenesInOrder) {
  const Timeline timeline = apps::scan_timeline(presentation(), [](platform::Machine& m) { intro::run(m); }, [] { return true; });
  std::vector<std::string> labels;
  for (const TimelineMark& m : timeline.marks) labels.push_back(m.label);
  EXPECT_EQ(labels, apps::scene_labels());
  for (size_t i = 1; i < timeline.marks.size(); ++i) EXPECT_GT(timeline.marks[i].time, timeline.marks[i - 1].time);
  ASSERT_FALSE(timeline.marks.empty());
  EXPECT_GT(timeline.length, timeline.marks.back().time);
  EXPECT_NEAR(static_cast<double>(timeline.length) / PS_PER_SECOND, 167, 3);
}

}  // namespace
