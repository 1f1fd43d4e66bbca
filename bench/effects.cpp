// Per-frame cost of the effects' hot loops, on plain buffers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "assets/images.h"
#include "assets/objects.h"
#include "assets/texts.h"
#include "effects/effects.h"
#include "intro/image.h"
#include "platform/machine.h"

namespace {

// The targets where the intro has them: its FrameBuffer and Texture segments and the VGA
// window, in one megabyte of memory.
struct Buffers {
  std::vector<uint8_t> memory = std::vector<uint8_t>(platform::MEMORY_BYTES, 0);
  intro::Image image = intro::layout(0x0192);
  uint8_t* frame = memory.data() + platform::linear(image.frame_segment, 0);
  uint8_t* screen = memory.data() + platform::linear(platform::VGA_SEGMENT, 0);
  uint8_t* texture = memory.data() + platform::linear(image.texture_segment, 0);
  Buffers() {
    effects::reset_state();
    effects::bind(frame, screen, texture);
    std::copy(assets::TEXTURE_LOGO.begin(), assets::TEXTURE_LOGO.end(), texture);
    for (int i = 0; i < 64000; ++i) frame[i] = static_cast<uint8_t>(i * 7);
  }
};

void BM_draw_roto_full(benchmark::State& bench) {
  Buffers b;
  effects::RotoState& r = effects::state().roto;
  r.centre = 0x7800;
  r.zoom = 220;
  r.shear = 40;
  for (auto _ : bench) {
    effects::draw_roto_full();
    r.angle = static_cast<int16_t>(r.angle + 2);
    benchmark::DoNotOptimize(b.screen);
  }
}
BENCHMARK(BM_draw_roto_full);

void BM_roto_window_frame(benchmark::State& bench) {
  Buffers b;
  effects::RotoState& r = effects::state().roto;
  r.centre = 0x7D00;
  r.zoom = 200;
  for (auto _ : bench) {
    effects::roto_window_frame();
    r.angle = static_cast<int16_t>(r.angle + 8);
    benchmark::DoNotOptimize(b.screen);
  }
}
BENCHMARK(BM_roto_window_frame);

void BM_fire_step(benchmark::State& bench) {
  Buffers b;
  for (auto _ : bench) {
    effects::fire_step();
    benchmark::DoNotOptimize(b.frame);
  }
}
BENCHMARK(BM_fire_step);

// One object frame as the scenes draw it: load, the turns, projection, sort and fill. `spin`
// advances the scene's spin angle by 18 a frame, so the sort has real work every frame.
void object_frame(benchmark::State& bench, assets::VectorObject& object, int16_t scale,
                  int16_t centre_x, int16_t distance, void (*first)(int16_t), int16_t first_angle,
                  void (*spun)(int16_t)) {
  Buffers b;
  assets::reset_object_faces();
  effects::state().shade_mode = 1;
  effects::set_object(object, scale, centre_x, 100, distance);
  int16_t spin = 256;
  for (auto _ : bench) {
    effects::load_object();
    first(first_angle);
    if (spun) spun(spin);
    effects::project_vertices();
    effects::draw_object();
    spin = static_cast<int16_t>((spin + 18) & 511);
    benchmark::DoNotOptimize(b.frame);
  }
}

// The third word as its scene shows it: standing, facing the viewer.
void BM_draw_object_word_3(benchmark::State& bench) {
  object_frame(bench, assets::WORD_OBJECT_3, 240, 140, 300, effects::rotate_x, 256, nullptr);
}
BENCHMARK(BM_draw_object_word_3);

// The worst case: the largest object spinning about two axes, its face order churned every
// frame (no scene does this).
void BM_draw_object_word_3_spinning(benchmark::State& bench) {
  object_frame(bench, assets::WORD_OBJECT_3, 240, 140, 600, effects::rotate_z, 0,
               effects::rotate_x);
}
BENCHMARK(BM_draw_object_word_3_spinning);

// The fourth word flying through the fire.
void BM_draw_object_word_4_spinning(benchmark::State& bench) {
  object_frame(bench, assets::WORD_OBJECT_4, 200, 160, 600, effects::rotate_z, 256,
               effects::rotate_y);
}
BENCHMARK(BM_draw_object_word_4_spinning);

// The solid spinning beside the portrait.
void BM_draw_object_solid(benchmark::State& bench) {
  object_frame(bench, assets::SOLID_OBJECT, 200, 280, 500, effects::rotate_z, 326,
               effects::rotate_x);
}
BENCHMARK(BM_draw_object_solid);

void BM_present_frame(benchmark::State& bench) {
  Buffers b;
  for (auto _ : bench) {
    effects::present_frame();
    benchmark::DoNotOptimize(b.screen);
  }
}
BENCHMARK(BM_present_frame);

void BM_write_text_jitter(benchmark::State& bench) {
  Buffers b;
  for (auto _ : bench) {
    effects::state().cursor = {0, 0};
    effects::write_text_jitter(assets::DEDICATION_TEXT);
    benchmark::DoNotOptimize(b.frame);
  }
}
BENCHMARK(BM_write_text_jitter);

}  // namespace

BENCHMARK_MAIN();
