// The software mixer: the channel voices and the effect voices into 8-bit unsigned PCM in the
// OutputBuffer's ring, a fixed lead ahead of the card's DMA read position.
#pragma once

#include <array>
#include <cstdint>

namespace sound {

constexpr int VOLUME_ROWS = 64;
// Added one after another to the channels' write position in stereo: channels 0, 3, 4 and 7
// land on the second byte of each frame, 1, 2, 5 and 6 on the first.
constexpr std::array<int16_t, 9> SIDE_OFFSETS{+2, -2, 0, +2, 0, -2, 0, +2, 0};

// The VolumeTable entry for row r and sample byte b, for the given output and channel count.
int8_t volume_entry(int row, uint8_t sample, uint8_t stereo_output, uint16_t channel_count);

// The VolumeTable in the OutputBuffer, for the current `stereo_output` and `channel_count`.
void build_volume_table();

// The rates the output carries, per mode. Below the lowest the card's time-constant quotient
// 1,000,000 / rate passes a byte (and a rate of 0 has no quotient, nor a step dividend, at all);
// above the highest the ring passes its 8,192-byte region: 16 x ((rate x 20) >> 10) bytes in
// mono, 512 fewer than twice that in stereo. Everything between is carried as it is.
constexpr uint16_t OUTPUT_RATE_MIN = 3907;
constexpr uint16_t OUTPUT_RATE_MAX_MONO = 26265;
constexpr uint16_t OUTPUT_RATE_MAX_STEREO = 27903;

// `mix_rate` held to the rates the output carries in the current `stereo_output`. Only a rate
// from the configuration file can lie outside them (snd_set_mix_rate keeps to 10000-22222).
void hold_rate_to_output();

// `step_dividend`, `tick_bytes`, `lead_bytes` and `ring_bytes` from `mix_rate` and `stereo_output`.
void compute_output_geometry();

// One mixer pass.
void mix_tick();

}  // namespace sound
