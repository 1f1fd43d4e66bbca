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

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apps/music_report.h"
#include "apps/options.h"
#include "apps/player_options.h"
#include "apps/player_render.h"
#include "apps/song_length.h"
#include "apps/terminal_player.h"
#include "platform/host/music_watchdog.h"
#include "platform/host/program_name.h"
#include "platform/host/status_block.h"
#include "platform/host/terminal.h"
#include "platform/machine.h"
#include "sound/entries.h"
#include "sound/program.h"
#include "sound/standalone.h"
#include "sound/state.h"
#include "sound/trace.h"

namespace {

namespace fs = std::filesystem;

using apps::machine_for;
using apps::player_program;
using apps::PlayerOptions;

// Why a module did not play, in the same words for --render, --trace and interactive play, told
// from what the machine saw: what DOS did with the file, the card against the settings.
std::string play_failure(platform::Machine& machine, const std::string& module, sound::PlayResult result) {
  switch (result) {
    case sound::PlayResult::NotAModule: return apps::module_load_failure(machine, machine.config().command_tail);
    case sound::PlayResult::NoCard: return apps::card_absent_reason(machine, sound::state());
    default: return module + ": " + std::string(sound::play_failure_text(result));
  }
}

void report(const std::string& failure) { std::fprintf(stderr, "player: %s\n", failure.c_str()); }

// A failure found by a run on a machine that is gone (the scan, the render): the same start on a
// machine of the same make, ended at once, shows what DOS saw.
void report_failure(const std::string& module, const platform::MachineConfig& config, sound::PlayResult result) {
  platform::Machine machine(config);
  sound::PlayHooks hooks;
  hooks.step = [] { return false; };
  const sound::PlayResult again = sound::play_module(machine, config.command_tail, hooks);
  report(play_failure(machine, module, again == sound::PlayResult::Played ? result : again));
}

bool names_wav(const std::string& name) {
  const std::string ext = fs::path(name).extension().string();
  return name.size() > 4 && ext.size() == 4 && std::equal(ext.begin(), ext.end(), ".wav", [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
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
    if (!names_wav(target)) {
      error = "--render \"" + target + "\": the player writes a WAV file, so the name must end in .wav";
      return std::nullopt;
    }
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
  // The song's length only feeds the progress bar, which only a terminal shows: elsewhere the
  // scan would double the render's work for nothing.
  if (!o.seconds && isatty(STDERR_FILENO) && apps::scan_song_length(job.machine, job.machine.command_tail, length) == sound::PlayResult::Played) {
    job.expected_seconds = length.seconds;
  }
  const apps::RenderOutcome outcome = apps::render_module(job);
  if (outcome.played != sound::PlayResult::Played) {
    report_failure(module, job.machine, outcome.played);
    return false;
  }
  if (!outcome.stalled.empty()) {
    report(outcome.stalled);
    return false;
  }
  if (!outcome.written) {
    report("cannot write " + target + ": " + outcome.write_error);
    return false;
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
  const std::string& module = o.modules.front();
  const platform::MachineConfig config = machine_for(o, module);
  bool cut = false;
  platform::Machine machine(config);
  const sound::PlayResult result = sound::run_trace(machine, config.command_tail, o.ticks, stdout, &cut);
  if (result != sound::PlayResult::Played) {
    report(play_failure(machine, module, result));
    return 1;
  }
  if (cut) {
    std::fprintf(stderr, "player: %s: the trace stopped at its limit of %u ticks (ten minutes at the starting "
                 "tempo) before the song ended; --ticks N traces more\n", module.c_str(), sound::TRACE_DEFAULT_TICKS);
  }
  return 0;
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
  // The scan is the same start on a machine of the same make: a module that cannot play is told
  // here, as the program itself would only say MOD ERROR or SB ERROR and end with code 0.
  apps::SongLength length;
  const sound::PlayResult playable = apps::scan_song_length(config, config.command_tail, length);
  if (playable != sound::PlayResult::Played) {
    report_failure(module, config, playable);
    return {false, apps::AfterRun::Next};
  }
  settings.length = length;

  apps::TerminalPlayerHost host(settings, keys, block);
  std::string reason;
  if (!host.open(reason)) {
    std::fprintf(stderr, "player: %s\n", reason.c_str());
    return {false, apps::AfterRun::Quit};
  }
  // Only the card is watched: the user may pause the music (the 0 key), which holds its position.
  host.set_position_probe([] { return platform::host::MusicPosition{sound::state().order, sound::state().row}; }, false);
  std::string stalled;
  {
    platform::Machine machine(config, &host);
    machine.exec(sound::program_image(), [&](platform::Regs& regs) {
      sound::reset_state();
      sound::start_program(regs);
      sound::call_entry(sound::SND_STANDALONE_MAIN, regs);
    });
    // The card stopped taking bytes (its interrupt or DMA elsewhere): the host ended the play.
    if (host.music_timed_out()) {
      const platform::host::MusicWatchdog& w = host.watchdog();
      stalled = apps::music_stall_message(machine, sound::state(), w.stall(), w.last_position(), config.command_tail);
    }
  }
  if (block) block->finish();
  if (!stalled.empty()) {
    report(stalled);
    return {false, apps::AfterRun::Next};
  }
  if (!host.reached_key_loop()) {  // it said MOD ERROR or SB ERROR where the scan did not
    std::fprintf(stderr, "player: %s: the sound system's own player could not start it (it takes %u characters "
                 "of a file name; this one has %zu)\n", module.c_str(), sound::FILE_NAME_MAX, config.command_tail.size());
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
      // The user's stop (q, Esc, or the end of the input the keys come from) ends the list: the
      // files not reached were not asked for, so they count as no failure.
      break;
    }
    if (run.after == apps::AfterRun::Previous) index = index == 0 ? 0 : index - 1;
    else ++index;
  }
  return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  platform::host::set_program_name(player_program().name);
  int exit_code = 0;
  const auto parsed = apps::parse_command_line(argc, argv, player_program(), exit_code);
  if (!parsed) return exit_code;
  std::string error;
  const auto options = apps::player_options(*parsed, error);
  if (!options) return apps::usage_error(player_program(), error);
  if (options->render) return render(*options);
  if (options->trace) return trace(*options);
  return interactive(*options);
}
