// The whole presentation run offline on the virtual PC with a host that keeps nothing: how many
// seconds of machine time one second of host time computes.
#include <benchmark/benchmark.h>

#include "intro/image.h"
#include "platform/machine.h"

namespace {

void BM_WholePresentationOffline(benchmark::State& state) {
  double machine_seconds = 0;
  for (auto _ : state) {
    platform::MachineConfig config;
    config.data_directories = {KALVOR_BIN_DIR};
    platform::Machine machine(config);
    benchmark::DoNotOptimize(intro::run(machine));
    machine_seconds += static_cast<double>(machine.now()) / static_cast<double>(platform::PS_PER_SECOND);
  }
  state.counters["machine_s_per_host_s"] =
      benchmark::Counter(machine_seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholePresentationOffline)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
