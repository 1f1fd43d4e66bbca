// The stand-alone module player on the virtual PC.
//
//   player FILE.MOD ...                the sound system's own player (entry 0), in real time with
//                                      SDL audio, one run of the program per file, keys from the
//                                      terminal (or a pipe), a status display under its output
//   player --render OUT FILE.MOD ...   offline: what the card plays, as a WAV at the card's rate
//   player --trace FILE.MOD            the sequencer's state per tick, as TSV
//
// The module's directory is the DOS current directory (as if the player had been started there
// with the plain file name). Plain names the program opens that are not there (SS.CFG,
// SAMPLE1.SAM) are looked for in the directory the player was started from, the player's own
// directory and the installed data directory.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apps/data_directories.h"
#include "apps/options.h"
#include "apps/player_render.h"
#include "apps/song_length.h"
#include "apps/terminal_player.h"
#include "platform/host/status_block.h"
#include "platform/host/terminal.h"
#include "platform/machine.h"
#include "sound/entries.h"
#include "sound/program.h"
#include "sound/state.h"
#include "sound/trace.h"

namespace {

namespace fs = std::filesystem;

const apps::ProgramInfo& player_program() {
  static const apps::ProgramInfo info{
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
          {"card", "KIND", "none, mono or stereo (default stereo-capable)"},
          {"card-port", "HEX", "the card's base port, 100-3B0 (default 220)"},
          {"card-irq", "N", "the card's interrupt line (default 5)"},
          {"card-dma", "N", "the card's DMA channel (default 1)"},
          {"no-ems", "", "a machine without expanded memory"},
      }};
  return info;
}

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

std::optional<PlayerOptions> read_options(const apps::ParsedOptions& parsed, std::string& error) {
  using apps::parse_decimal;
  using apps::parse_hex;
  PlayerOptions o;
  auto fail = [&](const std::string& message) {
    error = message;
    return std::nullopt;
  };
  auto bad = [&](const std::string& name) { return fail("bad value for --" + name + ": \"" + parsed.value(name) + "\""); };
  if (parsed.positional.empty()) return fail("no module file named");
  o.modules = parsed.positional;
  if (parsed.has("render")) {
    if (parsed.value("render").empty()) return fail("--render needs a file or directory name");
    o.render = parsed.value("render");
  }
  if (parsed.has("seconds")) {
    const auto v = parse_decimal(parsed.value("seconds"), 1, 24 * 3600);
    if (!v) return bad("seconds");
    o.seconds = *v;
  }
  if (parsed.has("loops")) {
    const auto v = parse_decimal(parsed.value("loops"), 1, 100);
    if (!v) return bad("loops");
    o.loops = static_cast<int>(*v);
  }
  o.trace = parsed.has("trace");
  if (parsed.has("ticks")) {
    const auto v = parse_decimal(parsed.value("ticks"), 1, 100'000'000);
    if (!v) return bad("ticks");
    o.ticks = *v;
  }
  o.stay = parsed.has("stay");
  if (o.trace && o.render) return fail("--render and --trace exclude each other");
  if (o.trace && o.modules.size() > 1) return fail("--trace traces one file");
  if (parsed.has("card")) {
    const std::string& kind = parsed.value("card");
    if (kind == "none") o.machine.card = platform::CardKind::None;
    else if (kind == "mono") o.machine.card = platform::CardKind::Mono;
    else if (kind == "stereo") o.machine.card = platform::CardKind::Stereo;
    else return bad("card");
  }
  if (parsed.has("card-port")) {
    const auto v = parse_hex(parsed.value("card-port"), platform::CARD_PORT_MIN, platform::CARD_PORT_MAX);
    if (!v) return bad("card-port");
    o.machine.card_port = static_cast<uint16_t>(*v);
  }
  if (parsed.has("card-irq")) {
    const auto v = parse_decimal(parsed.value("card-irq"), 0, 15);
    if (!v) return bad("card-irq");
    o.machine.card_irq = static_cast<uint8_t>(*v);
  }
  if (parsed.has("card-dma")) {
    const auto v = parse_decimal(parsed.value("card-dma"), 0, 3);
    if (!v) return bad("card-dma");
    o.machine.card_dma = static_cast<uint8_t>(*v);
  }
  o.machine.ems = !parsed.has("no-ems");
  o.machine.data_directories = apps::player_data_directories();
  o.machine.program_name = "PLAYER.EXE";
  return o;
}

// The machine for one file: the module's directory is the DOS current directory.
platform::MachineConfig machine_for(const PlayerOptions& o, const std::string& module) {
  platform::MachineConfig config = o.machine;
  const fs::path path(module);
  config.current_directory = path.has_parent_path() ? path.parent_path().string() : ".";
  config.command_tail = path.filename().string();
  return config;
}

std::string load_failure(const std::string& module) {
  std::error_code error;
  if (!fs::is_regular_file(module, error)) return "player: " + module + ": no such file";
  return "player: " + module + ": not a module this player reads (4- or 8-channel, 31 samples)";
}

std::string no_card(const platform::MachineConfig& config) {
  return "player: no sound card answered (card " +
         std::string(config.card == platform::CardKind::None ? "none" : "present but silent") + ")";
}

// --- offline render ------------------------------------------------------------------------

// Where each file's WAV goes: OUT itself for one file (unless it is a directory), OUT/NAME.wav in
// a directory, or OUT with {} replaced by the file's name without its extension.
std::optional<std::vector<std::string>> render_targets(const PlayerOptions& o, std::string& error) {
  const std::string& out = *o.render;
  std::error_code ec;
  const bool directory = fs::is_directory(out, ec) || out.back() == '/';
  const size_t hole = out.find("{}");
  if (o.modules.size() > 1 && !directory && hole == std::string::npos) {
    error = "with several files, --render names a directory or a name with {} for each file's name";
    return std::nullopt;
  }
  std::vector<std::string> targets;
  std::set<std::string> seen;
  for (const std::string& module : o.modules) {
    const std::string stem = fs::path(module).stem().string();
    std::string target = out;
    if (hole != std::string::npos) target.replace(hole, 2, stem);
    else if (directory) target = (fs::path(out) / (stem + ".wav")).string();
    if (!seen.insert(target).second) {
      error = "two files would render to " + target;
      return std::nullopt;
    }
    targets.push_back(target);
  }
  return targets;
}

bool render_one(const PlayerOptions& o, const std::string& module, const std::string& target) {
  apps::RenderJob job;
  job.machine = machine_for(o, module);
  job.out = target;
  job.seconds = o.seconds;
  job.loops = o.loops;
  apps::SongLength length;
  std::string ignored;
  if (!o.seconds && apps::scan_song_length(job.machine, job.machine.command_tail, length, ignored)) {
    job.expected_seconds = length.seconds;
  }
  const apps::RenderOutcome outcome = apps::render_module(job);
  switch (outcome.result) {
    case apps::RenderResult::NotLoaded: std::fprintf(stderr, "%s\n", load_failure(module).c_str()); return false;
    case apps::RenderResult::NoCard: std::fprintf(stderr, "%s\n", no_card(job.machine).c_str()); return false;
    case apps::RenderResult::CannotWrite: std::fprintf(stderr, "player: cannot write %s\n", target.c_str()); return false;
    case apps::RenderResult::Written: break;
  }
  if (outcome.hit_limit) {
    std::fprintf(stderr, "player: %s: stopped at the %.0f s limit: the song neither ends nor comes back to a row "
                 "it has played (--seconds N renders longer)\n", module.c_str(), apps::DEFAULT_RENDER_LIMIT_SECONDS);
  }
  return true;
}

int render(const PlayerOptions& o) {
  std::string error;
  const auto targets = render_targets(o, error);
  if (!targets) return apps::usage_error(player_program(), error);
  bool all = true;
  for (size_t i = 0; i < o.modules.size(); ++i) all = render_one(o, o.modules[i], (*targets)[i]) && all;
  return all ? 0 : 1;
}

// --- trace ---------------------------------------------------------------------------------

int trace(const PlayerOptions& o) {
  const platform::MachineConfig config = machine_for(o, o.modules.front());
  return sound::run_trace(config, config.command_tail, o.ticks, stdout);
}

// --- interactive ---------------------------------------------------------------------------

struct FileRun {
  bool played = false;
  apps::AfterRun after = apps::AfterRun::Next;
};

FileRun play_one(const PlayerOptions& o, size_t index, platform::host::KeyInput& keys,
                 platform::host::StatusBlock* block) {
  const std::string& module = o.modules[index];
  const platform::MachineConfig config = machine_for(o, module);
  apps::PlaySettings settings;
  settings.file = module;
  settings.file_number = static_cast<int>(index + 1);
  settings.file_count = static_cast<int>(o.modules.size());
  settings.stay = o.stay;
  apps::SongLength length;
  std::string scan_error;
  if (apps::scan_song_length(config, config.command_tail, length, scan_error)) settings.length = length;

  apps::TerminalPlayerHost host(settings, keys, block);
  std::string reason;
  if (!host.open(reason)) {
    std::fprintf(stderr, "player: %s\n", reason.c_str());
    return {false, apps::AfterRun::Quit};
  }
  sound::reset_state();
  {
    platform::Machine machine(config, &host);
    machine.exec(sound::program_image(), [&](platform::Regs& regs) {
      sound::start_program(regs);
      platform::call_far(sound::entry_address(sound::state().segment, sound::SND_STANDALONE_MAIN), regs);
    });
  }
  if (block) block->finish();
  if (!host.reached_key_loop()) {
    // The program said MOD ERROR or SB ERROR and ended: the host says why, as the scan found it.
    std::error_code ec;
    if (scan_error.empty() || !fs::is_regular_file(module, ec)) std::fprintf(stderr, "%s\n", load_failure(module).c_str());
    else std::fprintf(stderr, "player: %s: %s\n", module.c_str(), scan_error.c_str());
    return {false, apps::AfterRun::Next};
  }
  if (!block) std::printf("%s\n", apps::plain_status(host.view()).c_str());
  std::fflush(stdout);
  return {true, host.after()};
}

int interactive(const PlayerOptions& o) {
  platform::host::KeyInput keys;
  std::optional<platform::host::StatusBlock> block;
  if (isatty(STDOUT_FILENO)) block.emplace(STDOUT_FILENO);
  bool all = true;
  size_t index = 0;
  while (index < o.modules.size()) {
    const FileRun run = play_one(o, index, keys, block ? &*block : nullptr);
    all = all && run.played;
    if (run.after == apps::AfterRun::Quit || run.after == apps::AfterRun::InputEnded) {
      // Files not reached count as not played only when the user did not ask to stop.
      break;
    }
    if (run.after == apps::AfterRun::Previous) index = index == 0 ? 0 : index - 1;
    else ++index;
  }
  return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int exit_code = 0;
  const auto parsed = apps::parse_command_line(argc, argv, player_program(), exit_code);
  if (!parsed) return exit_code;
  std::string error;
  const auto options = read_options(*parsed, error);
  if (!options) return apps::usage_error(player_program(), error);
  if (options->render) return render(*options);
  if (options->trace) return trace(*options);
  return interactive(*options);
}
