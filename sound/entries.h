// The sound system's entry table and its small entries (9-16).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine.h"
#include "sound/state.h"

namespace sound {

// The system's own texts in its segment, where DOS reads them: file names (zero-terminated) and
// the stand-alone player's messages ("$"-terminated, each line ended by CR LF).
struct StoredText {
  uint16_t offset;
  std::string_view text;
};
constexpr StoredText CONFIG_FILE_NAME{STRINGS_OFFSET, std::string_view("SS.CFG\0", 7)};
constexpr StoredText EFFECT_FILE_NAME{STRINGS_OFFSET + 0x08, std::string_view("SAMPLE1.SAM\0", 12)};
constexpr StoredText MOD_ERROR_TEXT{STRINGS_OFFSET + 0x18, "MOD ERROR\r\n$"};
constexpr StoredText FX_ERROR_TEXT{STRINGS_OFFSET + 0x28, "FX ERROR\r\n$"};
constexpr StoredText SB_ERROR_TEXT{STRINGS_OFFSET + 0x38, "SB ERROR\r\n$"};
constexpr StoredText KEY_HELP_TEXT{STRINGS_OFFSET + 0x48,
                                   "+/- VOLUME\r\n1   PLAY SAMPLE\r\n9   INIT REPEAT\r\n0   MUSIC MODE\r\n$"};

constexpr uint16_t MIX_RATE_MIN = 10000;
constexpr uint16_t MIX_RATE_MAX = 22222;

// Entries 9-16.
void snd_set_mix_rate(platform::Regs& regs);
void snd_get_volume(platform::Regs& regs);
void snd_set_volume(platform::Regs& regs);
void snd_set_restart(platform::Regs& regs);
void snd_get_position(platform::Regs& regs);
void snd_set_position(platform::Regs& regs);
void snd_get_mode(platform::Regs& regs);
void snd_set_mode(platform::Regs& regs);

// The far address of entry n of the table installed at `segment`.
constexpr platform::FarPtr entry_address(uint16_t segment, uint8_t n) {
  return {static_cast<uint16_t>(ENTRY_TABLE_OFFSET + 4 * n), segment};
}

}  // namespace sound
