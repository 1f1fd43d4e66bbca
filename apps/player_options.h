// The stand-alone player's host options: which files, rendered, traced or played, and which
// machine they run on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/options.h"
#include "platform/machine.h"

namespace apps {

struct PlayerOptions {
  std::vector<std::string> modules;
  std::optional<std::string> render;
  std::optional<double> seconds;
  int loops = 1;
  bool trace = false;
  std::optional<uint32_t> ticks;
  bool stay = false;
  platform::MachineConfig machine;  // the machine every file runs on
};

const ProgramInfo& player_program();

// Reads the parsed options; on a bad value returns nothing and sets `error`.
std::optional<PlayerOptions> player_options(const ParsedOptions& parsed, std::string& error);

// The machine for one file: the module's directory is the DOS current directory.
platform::MachineConfig machine_for(const PlayerOptions& options, const std::string& module);

}  // namespace apps
