// Template part of synth.h.
#pragma once

#include <cmath>

namespace compose {

template <typename Weight>
double additive(double phase, int count, Weight weight) {
  double sum = 0.0;
  for (int k = 1; k <= count; ++k) sum += weight(k) * std::sin(2.0 * PI * k * phase);
  return sum;
}

}  // namespace compose
