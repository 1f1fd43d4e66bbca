// The DOS environment a program is given: the same on every host, so that the memory layout
// (the environment block, the PSP behind it and every later allocation) never depends on the
// machine a run is made on.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The strings for MachineConfig::environment: a fixed COMSPEC and PATH, then those of the
// host's variables a program of this PC reads (ULTRASND and BLASTER, the sound cards' settings),
// in that order, when the host has them. `host_environment` is a null-terminated array of
// "NAME=value" strings, as the C runtime's environ; nullptr is an empty environment.
std::vector<std::string> program_environment(const char* const* host_environment);

}  // namespace platform
