// The small arithmetic of 8- and 16-bit registers, one definition each for every layer: what a
// register keeps after an operation, and how its bits read as bytes or as a signed number.
#pragma once

#include <cstdint>

namespace platform {

// The low 16 (8) bits of a result: what a 16-bit (8-bit) register holds after the operation.
constexpr uint16_t wrap16(int32_t value) { return static_cast<uint16_t>(value); }
constexpr uint8_t wrap8(int32_t value) { return static_cast<uint8_t>(value); }

// The same bits read as a two's-complement number.
constexpr int16_t as_signed(uint16_t value) { return static_cast<int16_t>(value); }
constexpr int8_t as_signed(uint8_t value) { return static_cast<int8_t>(value); }

// The low 16 bits of a result read as a signed word (a signed 16-bit register after the
// operation).
constexpr int16_t signed16(int32_t value) { return as_signed(wrap16(value)); }

// The bytes of a word: bits 0-7 and bits 8-15.
constexpr uint8_t low_byte(uint32_t value) { return static_cast<uint8_t>(value); }
constexpr uint8_t high_byte(uint32_t value) { return static_cast<uint8_t>(value >> 8); }

}  // namespace platform
