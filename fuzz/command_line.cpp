// Every input, as a command line of one of the two binaries (first byte: bit 0 clear for intro,
// set for player; then the arguments, split at zero bytes), goes through that binary's option
// table and option reader: a bad line is refused with a message, a good one gives a machine the
// platform can build (card port, line and channel in range). For the player each module's name
// then goes the render path's way onto the machine: a name too long for the program's block is
// refused before the sound system starts, any other is looked for (the folder holds no module),
// and the DOS memory chain survives either.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/intro_options.h"
#include "apps/player_options.h"
#include "fuzz/harness/fuzz_machine.h"
#include "platform/dos.h"
#include "sound/program.h"

namespace {

using fuzz::require;

fuzz::FuzzMachine& fuzz_machine() {
  static fuzz::FuzzMachine m("command_line", platform::MachineConfig{});
  return m;
}

std::vector<std::string> arguments_of(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (!current.empty()) args.push_back(std::move(current));
  return args;
}

void require_buildable(const platform::MachineConfig& config) {
  require(config.card_port >= platform::CARD_PORT_MIN && config.card_port <= platform::CARD_PORT_MAX);
  require(config.card_irq < 16 && config.card_dma < 8);
}

// The line through `program`'s option table and then its option reader; a refusal at either step
// must say why.
template <typename Options>
std::optional<Options> read_line(const std::vector<std::string>& args, const apps::ProgramInfo& program,
                                 std::optional<Options> (*read)(const apps::ParsedOptions&, std::string&)) {
  std::string error;
  const auto parsed = apps::parse_options(args, program.options, error);
  std::optional<Options> options;
  if (parsed) options = read(*parsed, error);
  if (!options) require(!error.empty());
  return options;
}

void intro_line(const std::vector<std::string>& args) {
  const auto options = read_line(args, apps::intro_program(), apps::intro_options);
  if (!options) return;
  char variable[] = "ULTRASND=240,1,1,11,7";
  char* environment[] = {variable, nullptr};
  require_buildable(apps::machine_config(*options, environment, "/nonexistent"));
}

bool default_machine(const platform::MachineConfig& c) {
  const platform::MachineConfig d;
  return c.card == d.card && c.card_port == d.card_port && c.card_irq == d.card_irq && c.card_dma == d.card_dma &&
         c.ems == d.ems;
}

void player_line(const std::vector<std::string>& args) {
  const auto options = read_line(args, apps::player_program(), apps::player_options);
  if (!options) return;
  require_buildable(options->machine);
  // Each name reaches the program as the render path hands it over; only the machine's own
  // options are kept, so that nothing outside the input folder is opened. Other cards and
  // memory than the default need a machine of their own.
  fuzz::FuzzMachine& m = fuzz_machine();
  for (const std::string& module : options->modules) {
    const std::string name = apps::machine_for(*options, module).command_tail;
    const auto play = [&](platform::Machine& machine) {
      sound::PlayHooks hooks;
      hooks.step = [] { return false; };
      const sound::PlayResult result = sound::play_module(machine, name, hooks);
      const bool too_long = name.size() > sound::LONGEST_MODULE_NAME;
      require(result == (too_long ? sound::PlayResult::NameTooLong : sound::PlayResult::NotAModule));
      require(!machine.dos().memory_chain().empty() && machine.dos().open_files() == 0);
    };
    if (default_machine(options->machine)) {
      m.restore({}, name);
      play(m.machine());
    } else {
      platform::MachineConfig config = options->machine;
      config.current_directory = m.folder().path();
      config.data_directories.clear();
      platform::Machine machine(config);
      play(machine);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<std::string> args = arguments_of(data + 1, size - 1);
  if (data[0] & 1) {
    player_line(args);
  } else {
    intro_line(args);
  }
  return 0;
}
