/*
 * Turns characters and terminal keys into 16-bit key words. Characters are searched for in tables
 * laid out by keyboard row, while cursor, editing and function keys get fixed scan codes above a
 * zero low byte. Nothing is kept between calls.
 */
#include "platform/host/pc_keys.h"

#include <initializer_list>
#include <cstring>

namespace platform::host {

uint8_t scan_code_for(uint8_t ascii) {
  // Scan codes by keyboard row; shifted characters share their key's code.
  static const char* const ROWS[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static const char* const SHIFTED[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  static const uint8_t FIRST[] = {0x02, 0x10, 0x1E, 0x2B};
  switch (ascii) {
    case 0x1B: return 0x01;   // Esc
    case 0x08: return 0x0E;   // Backspace
    case 0x09: return 0x0F;   // Tab
    case 0x0D: return 0x1C;   // Enter
    case ' ': return 0x39;
    default: break;
  }
  // Zero must leave here: strchr would match it with the string's terminator and give 0x02 + 12 =
  // 0x0E from the first row.
  if (ascii == 0 || ascii >= 0x80) return 0;
  for (int row = 0; row < 4; ++row) {
    for (const char* keys : {ROWS[row], SHIFTED[row]}) {
      const char* at = std::strchr(keys, ascii);
      // Keys along a row have consecutive scan codes, so the position is the offset: 's' is at 1
      // in the third row, 0x1E + 1 = 0x1F.
      if (at) return static_cast<uint8_t>(FIRST[row] + (at - keys));
    }
  }
  return 0;
}

}  // namespace platform::host

namespace platform::host {

namespace {
uint16_t extended(uint8_t scan) { return static_cast<uint16_t>(scan << 8); }
}  // namespace

uint16_t pc_key(const TerminalKey& key) {
  switch (key.name) {
    case KeyName::Char:
      // Replaced before the lookup so that the scan code fits too: line feed gives 0x1C0D, not
      // 0x000A.
      if (key.code == 0x0A) return pc_key(uint8_t{0x0D});
      if (key.code == 0x7F) return pc_key(uint8_t{0x08});
      return pc_key(key.code);
    case KeyName::Up: return extended(0x48);
    case KeyName::Down: return extended(0x50);
    case KeyName::Left: return extended(0x4B);
    case KeyName::Right: return extended(0x4D);
    case KeyName::Home: return extended(0x47);
    case KeyName::End: return extended(0x4F);
    case KeyName::PageUp: return extended(0x49);
    case KeyName::PageDown: return extended(0x51);
    case KeyName::Insert: return extended(0x52);
    case KeyName::Delete: return extended(0x53);
    case KeyName::Function:
      if (key.code >= 1 && key.code <= 10) return extended(static_cast<uint8_t>(0x3B + key.code - 1));
      // F11 and F12 do not follow on from F10's 0x44, so they count from their own base: F12 is
      // 0x85 + 1, returned as 0x8600.
      if (key.code == 11 || key.code == 12) return extended(static_cast<uint8_t>(0x85 + key.code - 11));
      return 0;
    case KeyName::Unknown: return 0;
  }
  return 0;
}

}  // namespace platform::host
