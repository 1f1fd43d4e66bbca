// Entry 1: completes the interrupt handlers' addresses and reads the configuration file "SS.CFG".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/machine.h"

namespace sound {

constexpr uint16_t CONFIG_LINE_MAX = 256;

void snd_init(platform::Regs& regs);

// Where `key` ends in `line` (the position just after it), searched as the reader does: at a
// mismatch the key starts again with the byte after the mismatching one.
std::optional<uint16_t> find_key(const uint8_t* line, uint16_t length, std::string_view key);

// Apply the first key (in the reader's order) found in one line of `length` bytes (its line feed
// excluded). The value's characters are read after the key whatever the line's length.
void apply_config_line(const uint8_t* line, uint16_t length);

}  // namespace sound
