#include "apps/timeline_scan.h"

#include <string>

#include "platform/host/music_watchdog.h"
#include "platform/host/stop_signal.h"

namespace apps {

namespace {

using platform::host::Timeline;

class ScanHost : public platform::Host {
 public:
  void video_frame(const platform::VideoFrame& frame) override { timeline.length = frame.time; }
  void audio(const uint8_t*, size_t, uint32_t, bool) override { watchdog_.heard(); }
  void marker(platform::Time time, uint64_t, std::string_view label) override {
    timeline.marks.push_back({time, std::string(label)});
  }
  bool keep_running() override {
    return !watchdog_.expired(timeline.length) && !platform::host::stop_requested();
  }

  Timeline timeline;

 private:
  platform::host::MusicWatchdog watchdog_;
};

}  // namespace

Timeline scan_timeline(const platform::MachineConfig& config,
                       const std::function<void(platform::Machine&)>& run_program) {
  ScanHost host;
  platform::Machine machine(config, &host);
  try {
    run_program(machine);
  } catch (const platform::MachineStalled&) {
  }
  return host.timeline;
}

}  // namespace apps
