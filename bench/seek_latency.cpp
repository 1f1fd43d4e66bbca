// A seek in the window: the program runs again from its start on a fresh machine, fast-forwarded
// with nothing shown or played, until the first frame at the point. Measured here per scene
// start, from the fresh machine to that frame reaching the host, on the real-time host without a
// window or sound. In the window a key stops the run playing at its next retrace first, which
// adds at most one retrace period (14.3 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "apps/seek_option.h"
#include "intro/image.h"
#include "platform/host/realtime_host.h"
#include "platform/machine.h"
#include "sound/state.h"

namespace {

using namespace platform::host;

// Stops at the first frame it would show.
class FirstFrameHost : public RealtimeHost {
 public:
  FirstFrameHost() : RealtimeHost(RealtimeSettings{false, false, 1, false}) {}
  void video_frame(const platform::VideoFrame& frame) override {
    RealtimeHost::video_frame(frame);
    if (!fast_forwarding()) arrived_at = frame.time;
  }
  bool keep_running() override { return arrived_at == 0 && RealtimeHost::keep_running(); }
  platform::Time arrived_at = 0;
};

void BM_SeekToScene(benchmark::State& state, const std::string& scene) {
  double machine_seconds = 0;
  for (auto _ : state) {
    FirstFrameHost host;
    std::string error;
    host.open(error);
    host.set_position_probe([] { return MusicPosition{sound::state().order, sound::state().row}; });
    host.start_at(SeekPoint::at_marker(scene));
    platform::MachineConfig config;
    config.data_directories = {KALVOR_BIN_DIR};
    platform::Machine machine(config, &host);
    intro::run(machine);
    machine_seconds = static_cast<double>(host.arrived_at) / static_cast<double>(platform::PS_PER_SECOND);
  }
  state.counters["target_machine_s"] = machine_seconds;
}

const bool registered = [] {
  for (const std::string& scene : apps::scene_labels()) {
    benchmark::RegisterBenchmark(("BM_SeekToScene/" + scene).c_str(), BM_SeekToScene, scene)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
