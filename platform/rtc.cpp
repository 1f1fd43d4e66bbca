#include "platform/rtc.h"
namespace platform {
Rtc::Rtc(Machine& machine) { (void)machine; }
}  // namespace platform
