// The intro's texts, in the text writer's format: characters 20h-5Bh, 0Ah a new row, "$" the end.
#pragma once

#include <cstdint>

namespace assets {

// The makers' name, five letters: in the title text, the end screen and the captions.
inline constexpr char MAKERS_NAME[] = "KRYLO";

extern const uint8_t TITLE_TEXT[];       // " A KRYLO PRODUCTION$": 19 characters
extern const uint8_t DEDICATION_TEXT[];  // starts with 0Ah, rows 1-8, at most 19 characters a row
extern const uint8_t GREETS_HEADING[];   // "GREETS$"
extern const uint8_t GREETINGS_LIST[];   // 23 entries of 19 bytes (18 right-aligned + "$"), then 0
constexpr int GREETINGS_ENTRIES = 23;
constexpr int GREETINGS_ENTRY_BYTES = 19;

}  // namespace assets
