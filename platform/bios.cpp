#include "platform/bios.h"
namespace platform {
Bios::Bios(Machine& machine) { (void)machine; }
}  // namespace platform
