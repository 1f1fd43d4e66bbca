// The score's words for notes and commands: tracker note names (C-1 ... B-3) and a mnemonic for
// every command the player knows except the two that move the song position (position jump and
// pattern break), which this music never uses: a cue is a position, and a jump would move it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace compose {

// Period of a note name such as "C-2", "F#3"; nothing for anything else.
std::optional<uint16_t> note_period(const std::string& name);

struct Command {
  uint8_t command;
  uint8_t parameter;
};

// "mnemonic.hex", e.g. "vib.44" (4xy), "vol.30" (Cxx, hex like a tracker), "cut.2" (ECy).
// Throws std::invalid_argument with a reason when the word is not a command.
Command parse_command(const std::string& word);

// Whether `word` looks like a command (has a mnemonic and a dot).
bool is_command_word(const std::string& word);

}  // namespace compose
