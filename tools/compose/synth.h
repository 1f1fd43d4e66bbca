// Small sound-design building blocks for the composer's instruments: a repeatable noise source,
// one-pole and state-variable filters, band-limited additive oscillators, and the final step to
// signed 8-bit sample bytes.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace compose {

constexpr double PI = 3.14159265358979323846;

// Playback rates of a sample at the notes the instruments are voiced for: the player moves
// 3579540 / period sample bytes a second.
constexpr double AMIGA_CLOCK = 3579540.0;
constexpr double RATE_C2 = AMIGA_CLOCK / 428.0;  // 8363 Hz
constexpr double RATE_C3 = AMIGA_CLOCK / 214.0;  // 16727 Hz
constexpr double RATE_F3 = AMIGA_CLOCK / 160.0;  // 22372 Hz

// White noise in [-1, 1] from a fixed seed, so every build writes the same bytes.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  double next();

 private:
  uint32_t state_;
};

// One-pole low-pass; the high-pass is the input minus the low-pass.
class OnePole {
 public:
  OnePole(double cutoff_hz, double rate);
  double lowpass(double x);
  double highpass(double x) { return x - lowpass(x); }

 private:
  double coefficient_;
  double memory_ = 0.0;
};

// Two-pole state-variable filter (trapezoidal form): low, band and high outputs of one input.
class StateVariable {
 public:
  StateVariable(double cutoff_hz, double resonance, double rate);
  void set_cutoff(double cutoff_hz);
  struct Outputs { double low, band, high; };
  Outputs run(double x);

 private:
  double rate_;
  double damping_;
  double g_ = 0.0;
  double s1_ = 0.0, s2_ = 0.0;
};

// Sum of harmonics 1..count of a wave at `phase` (in cycles): weight(k) scales harmonic k.
// Used for every pitched instrument, so that loops are exact whole cycles without aliasing.
template <typename Weight>
double additive(double phase, int count, Weight weight) {
  double sum = 0.0;
  for (int k = 1; k <= count; ++k) sum += weight(k) * std::sin(2.0 * PI * k * phase);
  return sum;
}

// Harmonic weight of a saw softened by a fourth-order roll-off above harmonic `cutoff`.
double soft_saw_weight(int k, double cutoff);
// The same for a square (odd harmonics only).
double soft_square_weight(int k, double cutoff);

// Gentle saturation that keeps 0 at 0 and 1 at 1.
double drive(double x, double amount);

// Fades the last `samples` values linearly to 0.
void fade_out(std::vector<double>& wave, size_t samples);

// Scales the wave so that its largest magnitude becomes `peak` (of 127) and rounds to bytes.
std::vector<int8_t> to_signed8(const std::vector<double>& wave, double peak = 127.0);

}  // namespace compose
