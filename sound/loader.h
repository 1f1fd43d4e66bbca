// The module loader: reads a 31-sample module of 4 or 8 channels into the column store, the
// column maps and one block of sample data.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace sound {

constexpr uint16_t COLUMN_STORE_PARAGRAPHS = 4096;  // room for 256 columns of 256 bytes
constexpr uint16_t WORK_AREA_PARAGRAPHS = 128;      // one pattern of up to 8 columns
constexpr int COLUMN_BYTES = 256;
constexpr int MAX_COLUMNS = 256;
constexpr int ROWS_PER_PATTERN = 64;
constexpr int CELL_BYTES = 4;

// Entry 2: DS:DX names the file. Carry set when the file cannot be opened or read, has an unknown
// signature, holds more distinct columns than the store takes, or memory runs out. The file is
// closed on every way out, and a failed load gives back every block it took.
void snd_load_module(platform::Regs& regs);

// The column store (4096 paragraphs) and the work area (128 paragraphs), recorded in the Module.
// True (carry) when DOS refuses either; what was had stays recorded.
bool alloc_module_memory();

// One converted cell's note word (command in bits 12-15, period in bits 0-11) with its period
// replaced by the note code 2i + 1, i the first entry of finetune row 0 that the period is not
// below (48 when it is below all). Tone portamento cells (commands 3 and 5) keep the period as
// their slide target; a cell without a note stays 0.
uint16_t period_to_note(uint16_t note_word);

}  // namespace sound
