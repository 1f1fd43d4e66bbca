// The run's timeline before it is shown: the program runs once on a machine of its own, offline
// and with nothing shown or played, and its scene markers and length are kept. The window needs
// them for the keys that go to a scene and for its timeline bar. `keep_going` is asked at each
// of the run's checks: false ends the scan (a stop request); a host on a page's thread also
// steps aside there.
#pragma once

#include <functional>

#include "platform/host/timeline_bar.h"
#include "platform/machine.h"

namespace apps {

platform::host::Timeline scan_timeline(const platform::MachineConfig& config,
                                       const std::function<void(platform::Machine&)>& run_program,
                                       const std::function<bool()>& keep_going);

}  // namespace apps
