#include "tools/effectsample/chime.h"

#include <algorithm>
#include <cmath>

namespace effectsample {

namespace {

constexpr double PI = 3.14159265358979323846;
// The loader halves every byte (s >> 1) and the mixer adds the effect to the music: a peak of
// 112 leaves the music headroom while the chime still cuts through it.
constexpr double PEAK = 112.0;

struct Partial {
  double ratio;  // to the root
  double level;
  double decay;  // seconds to fall by 1/e
};

// An A minor triad over the root, the octave and a touch of the twelfth: the bell of the music's
// key. Equal temperament: C is 3 semitones above A, E is 7.
constexpr Partial PARTIALS[] = {
    {1.0, 1.00, 0.30},
    {1.189207115, 0.55, 0.22},  // C6
    {1.498307077, 0.60, 0.25},  // E6
    {2.0, 0.40, 0.15},          // A6
    {2.996614154, 0.15, 0.08},  // E7: the shimmer at the strike
};

// The zap: a square-ish sweep from high to the root within the first 50 ms.
constexpr double ZAP_SECONDS = 0.05;
constexpr double ZAP_FROM_HZ = 4000.0;
constexpr double ZAP_LEVEL = 0.45;

double zap(double t, double& phase) {
  if (t >= ZAP_SECONDS) return 0.0;
  const double progress = t / ZAP_SECONDS;
  const double hz = ZAP_FROM_HZ * std::pow(ROOT_HZ / ZAP_FROM_HZ, progress);
  phase += hz / PLAYBACK_RATE;
  const double wave = std::sin(2 * PI * phase) + std::sin(6 * PI * phase) / 3;
  return ZAP_LEVEL * wave * (1.0 - progress);
}

double bell(double t) {
  double sum = 0;
  for (const Partial& p : PARTIALS) sum += p.level * std::exp(-t / p.decay) * std::sin(2 * PI * ROOT_HZ * p.ratio * t);
  return sum;
}

}  // namespace

std::vector<int8_t> make_chime() {
  const auto count = static_cast<size_t>(LENGTH_SECONDS * PLAYBACK_RATE) & ~size_t{1};
  std::vector<double> wave(count);
  double zap_phase = 0;
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / PLAYBACK_RATE;
    const double attack = std::min(1.0, t / 0.002);  // 2 ms: no click at the strike
    wave[i] = attack * (bell(t) + zap(t, zap_phase));
  }
  // The last 30 ms fade to silence so the voice stops without a click.
  const auto fade = static_cast<size_t>(0.03 * PLAYBACK_RATE);
  for (size_t i = 0; i < fade; ++i) wave[count - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);

  double peak = 0;
  for (double v : wave) peak = std::max(peak, std::abs(v));
  std::vector<int8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<int8_t>(std::lround(wave[i] / peak * PEAK));
  return bytes;
}

}  // namespace effectsample
