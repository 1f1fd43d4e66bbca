// The one line that says why a run's music did not play, from what the machine saw: what DOS did
// with the files the program opened, the card the machine has against the settings the sound
// system uses (and where those came from), and the sound system's own state. The program
// examines none of its results, so the binary that links it in tells them.
#pragma once

#include <string>

#include "platform/host/music_watchdog.h"
#include "platform/machine.h"
#include "sound/state.h"

namespace apps {

// Why the music stopped or never started, when the watchdog ended the run.
std::string music_stall_message(platform::Machine& machine, const sound::SoundState& sound,
                                platform::host::MusicStall stall, platform::host::MusicPosition at,
                                const std::string& module_name);

// Why the module named `module_name` did not load (empty when nothing DOS saw explains it):
// the open's failure and its reason, the file ending early, a wrong signature, memory.
std::string module_load_failure(platform::Machine& machine, const std::string& module_name);

// Why the sound system's start found no card: a card elsewhere than the program looks, or none.
std::string card_absent_reason(platform::Machine& machine, const sound::SoundState& sound);

}  // namespace apps
