// Offline playback on the virtual PC, the whole way: card reset, interrupts at 1024 Hz, the
// sequencer, the mixer and the card's DMA reads, for a minute of machine time of an 8-channel
// module with every channel playing. Reports seconds of audio per CPU second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/machine.h"
#include "sound/program.h"
#include "tools/modfile/modfile.h"

namespace {

namespace fs = std::filesystem;

constexpr double SECONDS = 60;

fs::path write_module() {
  modfile::Module m;
  m.signature = "8CHN";
  for (int s = 0; s < 8; ++s) {
    m.samples[s].data.resize(2000 + 500 * s);
    for (size_t i = 0; i < m.samples[s].data.size(); ++i) m.samples[s].data[i] = static_cast<int8_t>((i * (7 + s)) & 0x7F);
    m.samples[s].loop_start = 200;
    m.samples[s].loop_length = static_cast<uint16_t>(m.samples[s].data.size() - 200);
  }
  m.orders = {0};
  m.restart = 0;  // the song goes round for as long as the benchmark plays
  m.patterns.resize(1);
  for (int row = 0; row < 64; row += 4) {
    for (int c = 0; c < 8; ++c) {
      m.patterns[0].rows[row][c] = {static_cast<uint8_t>(c + 1), modfile::period_of((row / 4 + 3 * c) % 36), 0, 0};
    }
  }
  const fs::path path = fs::temp_directory_path() / ("bench_render_" + std::to_string(::getpid()) + ".mod");
  const std::vector<uint8_t> bytes = modfile::write(m);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

void BM_render_offline(benchmark::State& bench) {
  const fs::path module = write_module();
  platform::MachineConfig config;
  config.current_directory = module.parent_path().string();
  for (auto _ : bench) {
    platform::Machine machine(config);
    std::optional<platform::Time> end;
    const auto step = [&] {
      if (!end) end = platform::machine().now() + static_cast<platform::Time>(SECONDS * platform::PS_PER_SECOND);
      if (platform::machine().now() >= *end) return false;
      platform::idle();
      return true;
    };
    if (sound::play_module(machine, module.filename().string(), sound::PlayHooks<decltype(step)>{{}, step}) != sound::PlayResult::Played) {
      bench.SkipWithError("the benchmark's module did not play");
      break;
    }
  }
  bench.counters["audio_s_per_cpu_s"] =
      benchmark::Counter(SECONDS * static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
  fs::remove(module);
}
BENCHMARK(BM_render_offline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
