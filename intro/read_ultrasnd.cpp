// The card settings a GUS-style "ULTRASND=" variable carries: port in hexadecimal, then four
// decimal numbers. The parse is strict about its field count and sizes, lenient about letters.
#include <optional>

#include "intro/intro_main.h"

namespace intro {

namespace {

constexpr char VARIABLE[] = "ULTRASND=";
constexpr int VARIABLE_LENGTH = 9;

// Digits 0-9, then A-F or a-f as 10-15, whatever the field's base.
std::optional<uint8_t> digit_value(uint8_t c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

// One field from `at`, ended (and consumed) by "," or the string's zero.
std::optional<uint16_t> parse_field(const uint8_t*& at, uint32_t base) {
  if (*at == ',' || *at == 0) return std::nullopt;
  uint32_t value = 0;
  for (;;) {
    const uint8_t c = *at++;
    if (c == ',' || c == 0) return static_cast<uint16_t>(value);
    const auto digit = digit_value(c);
    if (!digit) return std::nullopt;
    value = value * base + *digit;
    if (value > 0xFFFF) return std::nullopt;
  }
}

// The byte after "ULTRASND=" in the environment block, or null.
const uint8_t* find_variable(const uint8_t* env) {
  while (*env != 0) {
    bool match = true;
    for (int i = 0; i < VARIABLE_LENGTH; ++i) {
      if (env[i] != static_cast<uint8_t>(VARIABLE[i])) {
        match = false;
        break;
      }
    }
    if (match) return env + VARIABLE_LENGTH;
    while (*env != 0) ++env;
    ++env;
  }
  return nullptr;
}

}  // namespace

void read_ultrasnd(uint16_t psp, platform::Regs& result) {
  UltrasndSettings& settings = state().ultrasnd;
  platform::Machine& m = platform::machine();
  const uint16_t env_segment = m.read16(platform::linear(psp, 0x2C));
  const uint8_t* at = find_variable(m.at(env_segment, 0));
  UltrasndSettings parsed;
  bool ok = at != nullptr;
  if (ok) {
    const auto port = parse_field(at, 16);
    ok = port.has_value();
    if (ok) parsed.port = *port;
    uint8_t* small_fields[] = {&parsed.dma1, &parsed.dma2, &parsed.irq1, &parsed.irq2};
    for (uint8_t* field : small_fields) {
      if (!ok) break;
      const auto value = parse_field(at, 10);
      ok = value.has_value() && *value <= 255;
      if (ok) *field = static_cast<uint8_t>(*value);
    }
  }
  settings = ok ? parsed : UltrasndSettings{};
  result.ax = ok ? 1 : 0;
  result.carry = !ok;
}

}  // namespace intro
