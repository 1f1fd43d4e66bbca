#include "platform/vga.h"
namespace platform {
Vga::Vga(Machine& machine) { (void)machine; }
}  // namespace platform
