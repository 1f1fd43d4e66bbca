// The sound system's buffered file reader: one open file at a time, read from DOS in blocks of 256
// bytes into a buffer in the sound segment, handed out a word at a time.
#pragma once

#include <cstdint>

namespace sound {

constexpr uint16_t READ_BLOCK_BYTES = 256;

// DOS open (3Dh) of the zero-terminated name at name_segment:name_offset with the given access
// byte; the handle is kept for the reads and the close. True (carry) when DOS refuses, with
// DOS's error code in dos_error.
bool open_for_reading(uint16_t name_segment, uint16_t name_offset, uint8_t access, uint16_t& dos_error);

// Start reading from the file's current position: buffer index 0, nothing buffered, not ended.
void reset_reader();

// The next little-endian word of the file. True (carry) at the end of the data; once reported,
// the end is reported at every later call.
bool read_word(uint16_t& word);

// DOS close (3Eh) of the open file.
void close_file();

}  // namespace sound
