#include "platform/keyboard.h"
namespace platform {
Keyboard::Keyboard(Machine& machine) { (void)machine; }
}  // namespace platform
