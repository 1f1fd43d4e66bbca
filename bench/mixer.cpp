// One mixer pass at 8 channels in stereo: every channel playing a looped sample at its own pitch,
// one effect-free tick's worth of output (868 bytes at 22222 Hz).
#include <benchmark/benchmark.h>

#include "platform/machine.h"
#include "sound/mixer.h"
#include "sound/state.h"

namespace {

constexpr uint16_t OUTPUT_SEGMENT = 0x3000;
constexpr uint16_t SAMPLE_SEGMENT = 0x4000;
constexpr uint16_t SAMPLE_BYTES = 8000;

void BM_mix_tick_8_channels_stereo(benchmark::State& bench) {
  platform::MachineConfig config;
  config.card = platform::CardKind::None;
  platform::Machine machine(config);
  platform::MachineScope scope(machine);
  sound::reset_state();
  sound::SoundState& s = sound::state();
  s.dma_segment = OUTPUT_SEGMENT;
  s.stereo_output = 1;
  s.channel_count = 8;
  sound::compute_output_geometry();
  sound::build_volume_table();
  s.write_pos = s.mix_end = s.ring_offset;
  uint8_t* samples = machine.at(SAMPLE_SEGMENT, 0);
  for (uint16_t i = 0; i < SAMPLE_BYTES; ++i) samples[i] = static_cast<uint8_t>(i * 37);
  for (int c = 0; c < sound::MAX_CHANNELS; ++c) {
    sound::ChannelState& ch = s.channels[c];
    ch.voice_data = platform::linear(SAMPLE_SEGMENT, 0);
    ch.step = static_cast<uint16_t>(60 + 23 * c);
    ch.end = SAMPLE_BYTES;
    ch.loop_start = 100;
    ch.loop_end = SAMPLE_BYTES;
    ch.output_volume = static_cast<uint8_t>(40 + 3 * c);
  }
  for (auto _ : bench) {
    sound::mix_tick();
    benchmark::DoNotOptimize(s.write_pos);
  }
  bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations()) * s.tick_bytes);
}
BENCHMARK(BM_mix_tick_8_channels_stereo);

}  // namespace

BENCHMARK_MAIN();
