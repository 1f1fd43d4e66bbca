// The cost of the machine's hot paths: an interrupt window per port access, a polled retrace
// wait, a machine second of the 1024 Hz timer, and how much of a core a real-time idle run uses.
#include <benchmark/benchmark.h>

#include <ctime>

#include "platform/host/realtime_host.h"
#include "platform/machine.h"

namespace {

using namespace platform;

void start_rtc(Machine& m) {
  m.set_vector(0x70, m.register_routine([](Regs&) {
    out8(0x70, 0x0C);
    in8(0x71);
    out8(0xA0, 0x20);
    out8(0x20, 0x20);
  }));
  out8(0x70, 0x0B);
  out8(0x71, 0x42);
  out8(0xA1, 0xFE);
}

void wait_retrace() {
  while (in8(0x3DA) & 0x08) {}
  while (!(in8(0x3DA) & 0x08)) {}
}

void BM_PortAccessWindow(benchmark::State& state) {
  Machine m;
  MachineScope scope(m);
  start_rtc(m);
  for (auto _ : state) benchmark::DoNotOptimize(in8(0x40));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PortAccessWindow);

void BM_PolledRetraceWait(benchmark::State& state) {
  Machine m;
  MachineScope scope(m);
  for (auto _ : state) wait_retrace();
}
BENCHMARK(BM_PolledRetraceWait);

void BM_TimerInterruptsOneMachineSecond(benchmark::State& state) {
  Machine m;
  MachineScope scope(m);
  start_rtc(m);
  for (auto _ : state) {
    const Time end = m.now() + PS_PER_SECOND;
    while (m.now() < end) idle();
  }
}
BENCHMARK(BM_TimerInterruptsOneMachineSecond)->Unit(benchmark::kMillisecond);

// Real time, headless, no audio: the program waits for retrace with the 1024 Hz timer running.
// Compare the CPU column with the wall time: their ratio is the share of a core.
void BM_RealtimeIdleSecond(benchmark::State& state) {
  host::RealtimeSettings settings;
  settings.window = false;
  settings.audio = false;
  host::RealtimeHost host(settings);
  std::string error;
  if (!host.open(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Machine m(MachineConfig{}, &host);
  MachineScope scope(m);
  start_rtc(m);
  for (auto _ : state) {
    for (int frame = 0; frame < 70; ++frame) wait_retrace();
  }
}
BENCHMARK(BM_RealtimeIdleSecond)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
