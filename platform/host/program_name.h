// The name the host's own one-line messages on stderr begin with ("player: no audio ..."): the
// binary that runs, set once by its main() before any host is opened.
#pragma once

#include <string>

namespace platform::host {

void set_program_name(std::string name);
const std::string& program_name();

}  // namespace platform::host
