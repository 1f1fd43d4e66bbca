// The 16-bit arithmetic of the effects, spelled out: every wrap, shift and division of the
// drawing code goes through one of these, so that the rounding is visible where it happens.
#pragma once

#include <cstdint>

#include "platform/arith.h"

namespace effects {

using platform::signed16;

// Arithmetic (flooring) shift of a signed 32-bit product, low 16 bits kept.
constexpr int16_t sar16(int32_t value, int bits) { return signed16(value >> bits); }

// Signed 16 x 16 -> 32-bit product, shifted arithmetically, low 16 bits kept.
constexpr int16_t mul_sar(int16_t a, int16_t b, int bits) {
  return sar16(static_cast<int32_t>(a) * b, bits);
}

// Signed division truncating toward zero (as IDIV does).
constexpr int32_t trunc_div(int32_t dividend, int32_t divisor) { return dividend / divisor; }

constexpr bool fits16(int32_t value) { return value >= INT16_MIN && value <= INT16_MAX; }

}  // namespace effects
