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
  if (ascii == 0 || ascii >= 0x80) return 0;
  for (int row = 0; row < 4; ++row) {
    for (const char* keys : {ROWS[row], SHIFTED[row]}) {
      const char* at = std::strchr(keys, ascii);
      if (at) return static_cast<uint8_t>(FIRST[row] + (at - keys));
    }
  }
  return 0;
}

}  // namespace platform::host
