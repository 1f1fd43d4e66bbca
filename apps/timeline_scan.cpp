/*
 * Runs the program once on its own machine under a host that shows and plays nothing, and returns
 * the markers and length that host gathered.
 */
#include "apps/timeline_scan.h"

#include <string>

#include "platform/host/music_watchdog.h"

namespace apps {

namespace {

using platform::host::Timeline;

class ScanHost : public platform::Host {
 public:
  explicit ScanHost(const std::function<bool()>& keep_going) : keep_going_(keep_going) {}
  // Each frame overwrites the length, so it ends as the last frame's time, which also serves as
  // the watchdog's clock.
  void video_frame(const platform::VideoFrame& frame) override { timeline.length = frame.time; }
  void audio(const uint8_t*, size_t, uint32_t, bool) override { watchdog_.heard(); }
  void marker(platform::Time time, uint64_t, std::string_view label) override {
    timeline.marks.push_back({time, std::string(label)});
  }
  bool keep_running() override {
    // Once the watchdog has expired, keep_going is not asked again.
    return !watchdog_.expired(timeline.length) && keep_going_();
  }

  Timeline timeline;

 private:
  // Held by reference: the caller's function must outlive the host.
  const std::function<bool()>& keep_going_;
  platform::host::MusicWatchdog watchdog_;
};

}  // namespace

Timeline scan_timeline(const platform::MachineConfig& config,
                       const std::function<void(platform::Machine&)>& run_program,
                       const std::function<bool()>& keep_going) {
  ScanHost host(keep_going);
  platform::Machine machine(config, &host);
  try {
    // A stall ends the scan but keeps the timeline gathered so far; other exceptions pass to the
    // caller.
    run_program(machine);
  } catch (const platform::MachineStalled&) {
  }
  return host.timeline;
}

}  // namespace apps
