// What the intro says when its run ended because the music never started (the host's watchdog
// fired): the reason is the machine's set-up, which only the binary knows how to name.
#pragma once

#include <string>
#include <vector>

#include "platform/machine.h"

namespace apps {

// The one line that says why the music never started: no card, or where the module was looked
// for and not found, or that it was found but the card stayed silent.
std::string silent_run_message(const platform::MachineConfig& config, const std::string& module_name);

// Where an open of a plain file name looks: the current directory, then the data directories.
std::vector<std::string> module_search_path(const platform::MachineConfig& config);

}  // namespace apps
