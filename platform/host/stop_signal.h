// Ctrl+C (and the other signals that ask a process to end) as a request to end the run
// cleanly: the hosts stop at the next retrace, exports finish their files, the window and the
// terminal are put back. A second signal ends the process at once, for a run that no longer
// reaches a retrace; an export, whose files are worth more than a quick exit, takes a third.
#pragma once

namespace platform::host {

void install_stop_signals();
// From now on the process survives one more signal than before: `timeout` and a terminal's
// process group send a second one right behind the first, and it must not cut an export's
// finishing short.
void protect_finishing();
bool stop_requested();

}  // namespace platform::host
