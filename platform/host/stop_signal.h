// Ctrl+C (and the other signals that ask a process to end) as a request to end the run
// cleanly: the hosts stop at the next retrace, exports keep what they have written so far as
// valid files, the window and the terminal are put back. A second signal ends the process at
// once, for a run that no longer reaches a retrace.
#pragma once

namespace platform::host {

void install_stop_signals();
bool stop_requested();

}  // namespace platform::host
