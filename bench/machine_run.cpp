// The cost of the machine's hot paths: an interrupt window per port access, a timed wait on the
// PIT counter (read by read, and answered in one call), a polled retrace wait, a machine second
// of the 1024 Hz timer (alone and with the card streaming a DMA ring), and how much of a core a
// real-time idle run uses.
//
// The machine-second cases run a fixed number of iterations, so that an instruction count
// (valgrind --tool=callgrind) divided by iterations x 1024 is the cost of one timer interrupt.
#include <benchmark/benchmark.h>

#include <ctime>

#include "platform/counter_wait.h"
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

// The card playing a 64 KiB auto-initialised DMA ring at 22,222 bytes a second, its block-end
// interrupt restarting it, as the sound system's driver does.
void start_card(Machine& m) {
  m.set_vector(0x0D, m.register_routine([](Regs&) {
    in8(0x22E);
    for (uint8_t b : {0x14, 0xFF, 0xFF}) out8(0x22C, b);
    out8(0x20, 0x20);
  }));
  out8(0x21, static_cast<uint8_t>(in8(0x21) & ~(1 << 5)));
  out8(0x0A, 0x05);
  out8(0x0B, 0x59);
  out8(0x0C, 0);
  for (uint8_t b : {0x00, 0x00}) out8(0x02, b);  // address 0000h of page 1
  for (uint8_t b : {0xFF, 0xFF}) out8(0x03, b);
  out8(0x83, 0x01);
  out8(0x0A, 0x01);
  for (uint8_t b : {0xD1, 0x40, 211, 0x14, 0xFF, 0xFF}) out8(0x22C, b);
}

// Channel 0's count as two reads, low byte first (two calls in one expression could be made in
// either order).
uint16_t read_counter0() {
  const uint8_t low = in8(0x40);
  return static_cast<uint16_t>(low | in8(0x40) << 8);
}

// The driver's settle wait: the PIT counter read as two bytes until a millisecond of clocks
// has passed.
void pit_wait_ms() {
  const uint16_t start = read_counter0();
  while (static_cast<uint16_t>(start - read_counter0()) < 1193) {}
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

void BM_PitCounterWaitOneMs(benchmark::State& state) {
  Machine m;
  MachineScope scope(m);
  for (auto _ : state) pit_wait_ms();
}
BENCHMARK(BM_PitCounterWaitOneMs)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The same wait answered by the machine in one call, as the sound system's driver makes it.
void BM_PitCounterWaitOneMsInOneCall(benchmark::State& state) {
  Machine m;
  MachineScope scope(m);
  for (auto _ : state) {
    const uint16_t start = read_counter0();
    benchmark::DoNotOptimize(read_counter_until(0x40, start, 1193, 500'000));
  }
}
BENCHMARK(BM_PitCounterWaitOneMsInOneCall)->Unit(benchmark::kMicrosecond)->Iterations(2000);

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
BENCHMARK(BM_TimerInterruptsOneMachineSecond)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_TimerAndCardOneMachineSecond(benchmark::State& state) {
  Machine m;
  MachineScope scope(m);
  start_rtc(m);
  start_card(m);
  for (auto _ : state) {
    const Time end = m.now() + PS_PER_SECOND;
    while (m.now() < end) idle();
  }
}
BENCHMARK(BM_TimerAndCardOneMachineSecond)->Unit(benchmark::kMillisecond)->Iterations(50);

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
