/*
 * Generates and shapes sound as doubles, then turns the finished wave into signed bytes. The noise
 * source and both filters carry state from call to call, so they must be fed samples in order, one
 * object per signal; the other functions depend on their arguments alone.
 */
#include "tools/compose/synth.h"

#include <algorithm>
#include <cmath>

namespace compose {

// A zero state would stay zero for ever, so the seed must not be 0.
double Noise::next() {
  // xorshift32: cheap, full period, and the same on every host.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<double>(state_) / 2147483647.5 - 1.0;
}

// A cutoff of 1000 Hz at a rate of 8363 gives about 0.53: each step covers 53% of the distance to
// the input.
OnePole::OnePole(double cutoff_hz, double rate)
    : coefficient_(1.0 - std::exp(-2.0 * PI * cutoff_hz / rate)) {}

double OnePole::lowpass(double x) {
  memory_ += coefficient_ * (x - memory_);
  return memory_;
}

StateVariable::StateVariable(double cutoff_hz, double resonance, double rate)
    : rate_(rate), damping_(2.0 - 2.0 * std::clamp(resonance, 0.0, 0.95)) {
  set_cutoff(cutoff_hz);
}

void StateVariable::set_cutoff(double cutoff_hz) {
  // The tangent grows without bound towards half the rate, so the cutoff stops at 45% of it.
  const double limited = std::min(cutoff_hz, rate_ * 0.45);
  g_ = std::tan(PI * limited / rate_);
}

StateVariable::Outputs StateVariable::run(double x) {
  const double high = (x - (damping_ + g_) * s1_ - s2_) / (1.0 + damping_ * g_ + g_ * g_);
  const double band = g_ * high + s1_;
  s1_ = g_ * high + band;
  const double low = g_ * band + s2_;
  s2_ = g_ * band + low;
  return {low, band, high};
}

double soft_saw_weight(int k, double cutoff) {
  const double ratio = k / cutoff;
  return 1.0 / (k * std::sqrt(1.0 + ratio * ratio * ratio * ratio));
}

double soft_square_weight(int k, double cutoff) {
  return (k % 2 == 1) ? soft_saw_weight(k, cutoff) : 0.0;
}

double drive(double x, double amount) { return std::tanh(amount * x) / std::tanh(amount); }

void fade_out(std::vector<double>& wave, size_t samples) {
  samples = std::min(samples, wave.size());
  for (size_t i = 0; i < samples; ++i) {
    wave[wave.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(samples);
  }
}

std::vector<int8_t> to_signed8(const std::vector<double>& wave, double peak) {
  double largest = 0.0;
  for (double v : wave) largest = std::max(largest, std::fabs(v));
  // A silent or empty wave has no peak to divide by and stays silent.
  const double scale = largest > 0.0 ? peak / largest : 0.0;
  std::vector<int8_t> out;
  out.reserve(wave.size());
  for (double v : wave) {
    out.push_back(static_cast<int8_t>(std::clamp(std::lround(v * scale), -128L, 127L)));
  }
  return out;
}

}  // namespace compose
