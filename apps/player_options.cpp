/*
 * Turns the parsed command line into the settings a run needs. The option table built here drives
 * the parsing; the parsed result then comes back to be range-checked and tested for options that
 * conflict. Machine settings are read once into a shared configuration, and each file later gets
 * its own copy with only its directory and name filled in.
 */
#include "apps/player_options.h"

#include <filesystem>

#include "apps/data_directories.h"
#include "apps/machine_options.h"

namespace apps {

const ProgramInfo& player_program() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const ProgramInfo program = [] {
    ProgramInfo info{
        "player",
        "[options] FILE.MOD [FILE.MOD ...]",
        "Plays 4- or 8-channel modules through the virtual PC's sound card, one after the other.",
        {
            {"render", "OUT", "render offline to a WAV file; with several files OUT is a directory "
                              "or a name with {} for each file's name"},
            {"seconds", "N", "with --render: stop after N seconds (default: the song's end, at most 600)"},
            {"loops", "N", "with --render: a song that loops plays N times (default 1)"},
            {"trace", "", "print the sequencer's state per tick as TSV (one file)"},
            {"ticks", "N", "with --trace: stop after N ticks"},
            {"stay", "", "after a song's end, wait for keys as the program alone does"},
        }};
    for (OptionSpec& spec : machine_option_specs()) info.options.push_back(std::move(spec));
    return info;
  }();
  return program;
}


std::optional<PlayerOptions> player_options(const ParsedOptions& parsed, std::string& error) {
  PlayerOptions o;
  // Returns nullopt, so a single return statement both sets the message and yields the empty
  // result.
  auto fail = [&](const std::string& message) {
    error = message;
    return std::nullopt;
  };
  if (parsed.positional.empty()) return fail("no module file named");
  o.modules = parsed.positional;
  if (parsed.has("render")) {
    if (parsed.value("render").empty()) return fail("--render needs a file or directory name");
    o.render = parsed.value("render");
  }
  if (parsed.has("seconds")) {
    // At most 86400 seconds, one day. On failure the helper has been handed error, so no message
    // is added here.
    const auto v = decimal_option(parsed, "seconds", 1, 24 * 3600, error);
    if (!v) return std::nullopt;
    o.seconds = *v;
  }
  if (parsed.has("loops")) {
    const auto v = decimal_option(parsed, "loops", 1, 100, error);
    if (!v) return std::nullopt;
    // The range check caps the value at 100, so the narrowing cast loses nothing.
    o.loops = static_cast<int>(*v);
  }
  o.trace = parsed.has("trace");
  if (parsed.has("ticks")) {
    const auto v = decimal_option(parsed, "ticks", 1, 100'000'000, error);
    if (!v) return std::nullopt;
    o.ticks = *v;
  }
  o.stay = parsed.has("stay");
  if (o.trace && o.render) return fail("--render and --trace exclude each other");
  if (o.trace && o.modules.size() > 1) return fail("--trace traces one file");
  if (!read_machine_options(parsed, o.machine, error)) return std::nullopt;
  o.machine.data_directories = player_data_directories();
  o.machine.program_name = "PLAYER.EXE";
  return o;
}

platform::MachineConfig machine_for(const PlayerOptions& o, const std::string& module) {
  platform::MachineConfig config = o.machine;
  const std::filesystem::path path(module);
  // MODS/A.MOD gives directory MODS and tail A.MOD; a bare A.MOD has no parent path, so the
  // directory becomes the current one.
  config.current_directory = path.has_parent_path() ? path.parent_path().string() : ".";
  config.command_tail = path.filename().string();
  return config;
}

}  // namespace apps
