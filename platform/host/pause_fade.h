// Pausing the sound without a click: the last bytes before a pause are ramped down to silence
// (80h) and the first after it ramped up again, over a few milliseconds, instead of the wave
// being cut wherever it stands. Runs on the audio device's thread, on the bytes it takes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace platform::host {

constexpr double PAUSE_FADE_SECONDS = 0.004;

class PauseFade {
 public:
  // Fully faded out while pausing: the device plays silence and takes nothing from its queue.
  bool silent(bool pausing) const { return pausing && gain_ <= 0; }
  bool fading(bool pausing) const { return pausing || gain_ < 1; }

  // Ramps `count` bytes at `byte_rate` one step per byte: down while pausing, else up.
  void apply(uint8_t* bytes, size_t count, uint32_t byte_rate, bool pausing) {
    const double step = 1.0 / (PAUSE_FADE_SECONDS * byte_rate);
    for (size_t i = 0; i < count; ++i) {
      gain_ = std::clamp(gain_ + (pausing ? -step : step), 0.0, 1.0);
      bytes[i] = static_cast<uint8_t>(0x80 + std::lround((bytes[i] - 0x80) * gain_));
    }
  }

 private:
  double gain_ = 1;
};

}  // namespace platform::host
