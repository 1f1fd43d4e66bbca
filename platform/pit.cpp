#include "platform/pit.h"
namespace platform {
Pit::Pit(Machine& machine) { (void)machine; }
}  // namespace platform
