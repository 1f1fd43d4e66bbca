// The options that say which PC a binary runs on: the sound card, where it sits, and expanded
// memory. Every binary takes them with the same names, help lines and error words.
#pragma once

#include <string>
#include <vector>

#include "apps/options.h"
#include "platform/machine.h"

namespace apps {

// --card, --card-port, --card-irq, --card-dma, --no-ems, with the machine's defaults in the help.
std::vector<OptionSpec> machine_option_specs();

// Sets the card and memory fields of `config` from what was given; the rest stays. False with
// the error ("bad value for --card-irq: "16" (0-15)") on the first bad value.
bool read_machine_options(const ParsedOptions& parsed, platform::MachineConfig& config, std::string& error);

}  // namespace apps
