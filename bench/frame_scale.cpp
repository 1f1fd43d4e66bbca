// The video export's per-frame picture work: a mode 13h frame with its border (336x210) scaled
// sharp to the default video size (960x720), and to the sizes of the other common scales.
#include <benchmark/benchmark.h>

#include "platform/host/frame_render.h"

namespace {

using platform::host::RgbImage;

void BM_scale_sharp(benchmark::State& bench) {
  const int scale = static_cast<int>(bench.range(0));
  RgbImage in;
  in.resize(336, 210);
  for (size_t i = 0; i < in.rgb.size(); ++i) in.rgb[i] = static_cast<uint8_t>(i * 7 / 5);
  RgbImage out;
  for (auto _ : bench) {
    platform::host::scale_sharp(in, platform::host::display_width(scale), platform::host::display_height(scale), out);
    benchmark::DoNotOptimize(out.rgb.data());
  }
  bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_scale_sharp)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
