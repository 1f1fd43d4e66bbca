// The stand-alone player in the page: the sound system's own program (entry 0) on the virtual
// PC, with the module the user gave the page, the page's keys, and a status line read from the
// sound system's state. And its trace, as `player --trace` prints it.
#include <emscripten.h>

#include <cstdio>
#include <cstring>

#include "apps/music_report.h"
#include "page_options.h"
#include "page_run.h"
#include "sound/entries.h"
#include "sound/program.h"
#include "sound/state.h"
#include "sound/trace.h"

namespace {

using platform::host::web::Pace;
using platform::host::web::WebHost;

// Where the page keeps the site's own files (SAMPLE1.SAM): found when the module's directory has
// no file of that name.
constexpr const char* DATA_DIRECTORY = "/kalvor";

// The player's machine: the module's directory is the DOS current directory, as if the player
// had been started there with the plain file name.
std::optional<platform::MachineConfig> player_machine(const char* args, const char* directory, const char* name) {
  std::string error;
  const std::optional<apps::IntroOptions> options = web_page::page_options(args, error);
  if (!options) {
    web_page::set_message(error);
    return std::nullopt;
  }
  platform::MachineConfig config = web_page::page_machine(*options, DATA_DIRECTORY);
  config.current_directory = directory;
  config.program_name = "PLAYER.EXE";
  config.command_tail = name;
  return config;
}

// Why the module cannot play, told from what the machine saw (empty when it plays): a start on a
// machine of the same make, ended at once.
std::string playability_failure(const platform::MachineConfig& config) {
  platform::Machine machine(config);
  sound::PlayHooks hooks;
  hooks.step = [] { return false; };
  const sound::PlayResult result = sound::play_module(machine, config.command_tail, hooks);
  switch (result) {
    case sound::PlayResult::Played: return "";
    case sound::PlayResult::NotAModule: return apps::module_load_failure(machine, config.command_tail);
    case sound::PlayResult::NoCard: return apps::card_absent_reason(machine, sound::state());
    default: return config.command_tail + ": " + std::string(sound::play_failure_text(result));
  }
}

}  // namespace

extern "C" {

// Plays `name` in `directory` (the page's file system) until Esc; the page calls it
// asynchronously. The program's own messages ("MOD ERROR", the key help) go to the page's
// output. Gives the exit code (2 for a bad option).
EMSCRIPTEN_KEEPALIVE int web_run_player(const char* args, const char* directory, const char* name) {
  const std::optional<platform::MachineConfig> config = player_machine(args, directory, name);
  if (!config) return 2;
  // The player answers a module it cannot play only with a word of its own ("MOD ERROR"); the
  // page says why beside it, in the words the native player uses.
  const std::string failure = playability_failure(*config);
  WebHost host({Pace::Realtime, 0});
  // The user may pause the music (the 0 key): only a card that stops taking bytes ends the run.
  host.set_position_probe([] { return platform::host::MusicPosition{sound::state().order, sound::state().row}; }, false);
  const web_page::PageRun run(host);
  platform::Machine machine(*config, &host);
  const int code = machine.exec(sound::program_image(), [](platform::Regs& regs) {
    sound::start_program(regs);
    sound::call_entry(sound::SND_STANDALONE_MAIN, regs);
  });
  if (!failure.empty()) {
    web_page::set_message(failure);
  } else if (const platform::host::MusicWatchdog& watchdog = host.watchdog(); watchdog.fired()) {
    web_page::set_message(apps::music_stall_message(machine, sound::state(), watchdog.stall(), watchdog.last_position(), name));
  }
  return code;
}

// The player's status, in `out`: play state, order, row, speed, tick divisor, master volume,
// music mode, song length, channels, effect samples loaded.
EMSCRIPTEN_KEEPALIVE void web_player_status(int32_t* out) {
  const sound::SoundState& s = sound::state();
  const int32_t values[] = {s.play_state, s.order, s.row, s.speed, s.tick_divisor, s.master_volume,
                            s.music_mode, s.song_length, s.channel_count, s.effect_count};
  std::memcpy(out, values, sizeof values);
}

// `player --trace`: writes the lines to `out_path`; gives 0, or 1 with the reason in
// web_last_message() (and 2 for a bad option). `ticks` 0: to the song's end.
EMSCRIPTEN_KEEPALIVE int web_trace(const char* args, const char* directory, const char* name, int ticks,
                                   const char* out_path) {
  const std::optional<platform::MachineConfig> config = player_machine(args, directory, name);
  if (!config) return 2;
  std::FILE* out = std::fopen(out_path, "w");
  if (!out) {
    web_page::set_message(std::string("cannot write ") + out_path);
    return 1;
  }
  const std::optional<uint32_t> limit = ticks > 0 ? std::optional<uint32_t>(static_cast<uint32_t>(ticks)) : std::nullopt;
  const sound::PlayResult result = sound::run_trace(*config, name, limit, out);
  std::fclose(out);
  if (result == sound::PlayResult::Played) return 0;
  web_page::set_message(playability_failure(*config));
  return 1;
}

}  // extern "C"
