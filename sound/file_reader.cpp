#include "sound/file_reader.h"

#include "platform/machine.h"
#include "sound/state.h"

namespace sound {

namespace {

constexpr uint8_t DOS_SERVICES = 0x21;
constexpr uint8_t DOS_OPEN = 0x3D;
constexpr uint8_t DOS_CLOSE = 0x3E;
constexpr uint8_t DOS_READ = 0x3F;

// Fill the buffer with the file's next block; the count is what DOS delivered (0 at the end).
void read_block() {
  SoundState& s = state();
  platform::Regs regs;
  regs.set_ah(DOS_READ);
  regs.bx = s.file_handle;
  regs.cx = READ_BLOCK_BYTES;
  regs.ds = s.segment;
  regs.dx = READ_BUFFER_OFFSET;
  platform::int86(DOS_SERVICES, regs);
  s.read_count = regs.carry ? 0 : regs.ax;
  // A file of odd length ends with half a word: its missing high byte reads as 0, not as whatever
  // the previous block left in the buffer.
  if (s.read_count < READ_BLOCK_BYTES) *platform::mem(s.segment, READ_BUFFER_OFFSET + s.read_count) = 0;
}

}  // namespace

bool open_for_reading(uint16_t name_segment, uint16_t name_offset, uint8_t access, uint16_t& dos_error) {
  platform::Regs regs;
  regs.set_ah(DOS_OPEN);
  regs.set_al(access);
  regs.ds = name_segment;
  regs.dx = name_offset;
  platform::int86(DOS_SERVICES, regs);
  if (regs.carry) {
    dos_error = regs.ax;
    return true;
  }
  state().file_handle = regs.ax;
  return false;
}

void reset_reader() {
  SoundState& s = state();
  s.read_index = 0;
  s.read_count = 0;
  s.read_ended = false;
}

bool read_word(uint16_t& word) {
  SoundState& s = state();
  if (s.read_ended) return true;
  if (s.read_index == 0) read_block();
  if (s.read_index >= s.read_count) {
    s.read_ended = true;
    return true;
  }
  const uint8_t* buffer = platform::mem(s.segment, READ_BUFFER_OFFSET);
  word = static_cast<uint16_t>(buffer[s.read_index] | (buffer[s.read_index + 1] << 8));
  s.read_index = static_cast<uint8_t>(s.read_index + 2);  // after 254 it wraps to 0: next block
  return false;
}

void close_file() {
  platform::Regs regs;
  regs.set_ah(DOS_CLOSE);
  regs.bx = state().file_handle;
  platform::int86(DOS_SERVICES, regs);
}

}  // namespace sound
