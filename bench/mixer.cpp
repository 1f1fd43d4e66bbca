// One mixer pass (one effect-free tick's worth of output at 22222 Hz) with every channel playing
// a looped sample at its own pitch: 4 channels in mono (the common module on the common card) and
// 8 channels in stereo, each with long loops (the straight stretches dominate) and with short
// loops (a loop end every few dozen output samples, as chip-style instruments have). The items
// counted are output samples (frames in stereo), so the figures compare across the cases.
#include <benchmark/benchmark.h>

#include "platform/machine.h"
#include "sound/mixer.h"
#include "sound/state.h"

namespace {

constexpr uint16_t OUTPUT_SEGMENT = 0x3000;
constexpr uint16_t SAMPLE_SEGMENT = 0x4000;
constexpr uint16_t SAMPLE_BYTES = 8000;

// args: channel count, stereo (0/1), loop length in sample bytes
void BM_mix_tick(benchmark::State& bench) {
  const auto channels = static_cast<uint16_t>(bench.range(0));
  const auto stereo = static_cast<uint8_t>(bench.range(1));
  const auto loop_length = static_cast<uint16_t>(bench.range(2));
  platform::MachineConfig config;
  config.card = platform::CardKind::None;
  platform::Machine machine(config);
  platform::MachineScope scope(machine);
  sound::reset_state();
  sound::SoundState& s = sound::state();
  s.dma_segment = OUTPUT_SEGMENT;
  s.stereo_output = stereo;
  s.channel_count = channels;
  sound::compute_output_geometry();
  sound::build_volume_table();
  s.write_pos = s.mix_end = s.ring_offset;
  uint8_t* samples = machine.at(SAMPLE_SEGMENT, 0);
  for (uint16_t i = 0; i < SAMPLE_BYTES; ++i) samples[i] = static_cast<uint8_t>(i * 37);
  for (int c = 0; c < channels; ++c) {
    sound::ChannelState& ch = s.channels[c];
    ch.voice_data = platform::linear(SAMPLE_SEGMENT, 0);
    ch.step = static_cast<uint16_t>(60 + 23 * c);
    ch.end = SAMPLE_BYTES;
    ch.loop_start = static_cast<uint16_t>(SAMPLE_BYTES - loop_length);
    ch.loop_end = SAMPLE_BYTES;
    ch.output_volume = static_cast<uint8_t>(40 + 3 * c);
  }
  for (auto _ : bench) {
    sound::mix_tick();
    benchmark::DoNotOptimize(s.write_pos);
  }
  bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations()) * (s.tick_bytes >> stereo));
}
BENCHMARK(BM_mix_tick)
    ->ArgNames({"channels", "stereo", "loop"})
    ->Args({4, 0, 7900})
    ->Args({4, 0, 40})
    ->Args({8, 1, 7900})
    ->Args({8, 1, 40});

}  // namespace

BENCHMARK_MAIN();
