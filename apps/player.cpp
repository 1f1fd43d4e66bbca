// The stand-alone module player on the virtual PC.
//
//   player FILE.MOD                   the sound system's own player (entry 0), in real time with
//                                     SDL audio, keys from the terminal
//   player --render OUT.wav FILE.MOD  offline: what the card plays, as a WAV at the card's rate
//   player --trace FILE.MOD           the sequencer's state per tick, as TSV
//
// The module's directory is the DOS current directory (as if the player had been started there
// with the plain file name); a configuration file SS.CFG is looked for there first, then in the
// directory the player was started from.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "apps/machine_options.h"
#include "apps/options.h"
#include "platform/host/program_name.h"
#include "platform/host/progress.h"
#include "platform/host/realtime_host.h"
#include "platform/host/terminal.h"
#include "platform/host/wav_writer.h"
#include "platform/machine.h"
#include "platform/sound_card.h"
#include "sound/entries.h"
#include "sound/program.h"
#include "sound/state.h"
#include "sound/trace.h"

namespace {

namespace fs = std::filesystem;

constexpr double DEFAULT_RENDER_LIMIT_SECONDS = 600;

const apps::ProgramInfo& player_program() {
  static const apps::ProgramInfo program = [] {
    apps::ProgramInfo info{
        "player",
        "[options] FILE.MOD",
        "Plays a 4- or 8-channel module through the virtual PC's sound card.",
        {
            {"render", "OUT.wav", "render offline to a WAV file (the card's bytes at its rate)"},
            {"seconds", "N", "with --render: stop after N seconds (default: the song's end, at most 600)"},
            {"trace", "", "print the sequencer's state per tick as TSV"},
            {"ticks", "N", "with --trace: stop after N ticks"},
        }};
    for (apps::OptionSpec& spec : apps::machine_option_specs()) info.options.push_back(std::move(spec));
    return info;
  }();
  return program;
}

struct PlayerOptions {
  std::string module;
  std::string render;
  std::optional<double> seconds;
  bool trace = false;
  std::optional<uint32_t> ticks;
  platform::MachineConfig machine;
};

std::optional<PlayerOptions> read_options(const apps::ParsedOptions& parsed, std::string& error) {
  PlayerOptions o;
  if (parsed.positional.size() != 1) {
    error = parsed.positional.empty() ? "no module file named" : "more than one module file named";
    return std::nullopt;
  }
  o.module = parsed.positional.front();
  if (parsed.has("render")) o.render = parsed.value("render");
  if (parsed.has("seconds")) {
    const auto v = apps::decimal_option(parsed, "seconds", 1, 24 * 3600, error);
    if (!v) return std::nullopt;
    o.seconds = *v;
  }
  o.trace = parsed.has("trace");
  if (parsed.has("ticks")) {
    const auto v = apps::decimal_option(parsed, "ticks", 1, 100'000'000, error);
    if (!v) return std::nullopt;
    o.ticks = *v;
  }
  if (o.trace && !o.render.empty()) {
    error = "--render and --trace exclude each other";
    return std::nullopt;
  }
  if (!apps::read_machine_options(parsed, o.machine, error)) return std::nullopt;
  const fs::path module(o.module);
  o.machine.current_directory = module.has_parent_path() ? module.parent_path().string() : ".";
  o.machine.data_directories = {fs::current_path().string()};
  o.machine.program_name = "PLAYER.EXE";
  o.machine.command_tail = module.filename().string();
  return o;
}

// Why the module did not play, in the same words for --render, --trace and interactive play.
int report_failure(const PlayerOptions& o, sound::PlayResult result) {
  std::error_code error;
  std::string reason(sound::play_failure_text(result));
  if (result == sound::PlayResult::NotAModule && !fs::is_regular_file(o.module, error)) reason = "no such file";
  if (result == sound::PlayResult::NoCard) {
    reason += o.machine.card == platform::CardKind::None ? " (--card none)" : " (is the card where the sound system looks for it?)";
  }
  std::fprintf(stderr, "player: %s: %s\n", o.module.c_str(), reason.c_str());
  return 1;
}

// --- offline render ------------------------------------------------------------------------

class RenderHost : public platform::Host {
 public:
  explicit RenderHost(std::string path) : path_(std::move(path)) {}
  void audio(const uint8_t* bytes, size_t count, uint32_t byte_rate, bool stereo) override {
    if (failed_) return;
    if (!wav_.is_open()) {
      const uint16_t channels = stereo ? 2 : 1;
      if (!wav_.open(path_, byte_rate / channels, channels)) {
        failed_ = true;
        return;
      }
      byte_limit_ = limit_seconds_ * byte_rate;
      byte_rate_ = byte_rate;
    }
    const double room = byte_limit_ - static_cast<double>(wav_.data_bytes());
    const size_t take = room <= 0 ? 0 : std::min(count, static_cast<size_t>(room));
    if (take != 0 && !wav_.write(bytes, take)) failed_ = true;
  }
  void set_limit(double seconds) { limit_seconds_ = seconds; }
  bool full() const { return byte_rate_ != 0 && static_cast<double>(wav_.data_bytes()) >= byte_limit_; }
  double seconds_written() const {
    return byte_rate_ == 0 ? 0.0 : static_cast<double>(wav_.data_bytes()) / byte_rate_;
  }
  bool finish() { return !failed_ && (!wav_.is_open() || wav_.close()); }
  bool failed() const { return failed_; }

 private:
  std::string path_;
  platform::host::WavWriter wav_;
  double limit_seconds_ = DEFAULT_RENDER_LIMIT_SECONDS;
  double byte_limit_ = 0;
  uint32_t byte_rate_ = 0;
  bool failed_ = false;
};

std::string format_seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s of audio", seconds);
  return text;
}

int render(const PlayerOptions& o) {
  RenderHost host(o.render);
  const double limit = o.seconds.value_or(DEFAULT_RENDER_LIMIT_SECONDS);
  host.set_limit(limit);
  platform::Machine machine(o.machine, &host);
  // The song's length is known only at its end: without --seconds the line shows the time so far.
  platform::host::Progress progress("render", o.seconds.value_or(0));
  // After the song's end the ring still holds the last lead of music: let the card play it.
  std::optional<platform::Time> tail_end;
  double shown = 0;
  sound::PlayHooks hooks;
  hooks.step = [&] {
    if (host.full() || host.failed()) return false;
    platform::idle();
    if (host.seconds_written() >= shown + 1) {  // the line moves a second of audio at a time
      shown = host.seconds_written();
      progress.update(shown, format_seconds(shown));
    }
    const platform::Time now = platform::machine().now();
    if (!tail_end && sound::state().play_state == sound::SONG_ENDED) {
      const sound::SoundState& s = sound::state();
      tail_end = now + platform::PS_PER_SECOND * s.lead_bytes / machine.card()->byte_rate();
    }
    return !(tail_end && now >= *tail_end);
  };
  const sound::PlayResult result = sound::play_module(machine, o.machine.command_tail, hooks);
  progress.finish();
  if (result != sound::PlayResult::Played) return report_failure(o, result);
  if (!host.finish()) {
    std::fprintf(stderr, "player: cannot write %s\n", o.render.c_str());
    return 1;
  }
  return 0;
}

// --- trace ---------------------------------------------------------------------------------

int trace(const PlayerOptions& o) {
  const sound::PlayResult result = sound::run_trace(o.machine, o.machine.command_tail, o.ticks, stdout);
  return result == sound::PlayResult::Played ? 0 : report_failure(o, result);
}

// --- interactive ---------------------------------------------------------------------------

// Real time with SDL audio and no window; the keys come from the terminal.
class TerminalPlayerHost : public platform::host::RealtimeHost {
 public:
  TerminalPlayerHost() : RealtimeHost(platform::host::RealtimeSettings{.window = false}) {}
  bool poll_key(uint16_t& key) override { return terminal_.read_key(key); }

 private:
  platform::host::RawTerminal terminal_;
};

// The sound system's own player answers a module it cannot play only with a line of its own and
// DOS exit code 0. The same start on a machine of the same make, ended at once, tells first.
sound::PlayResult check_playable(const PlayerOptions& o) {
  platform::Machine machine(o.machine);
  sound::PlayHooks hooks;
  hooks.step = [] { return false; };
  return sound::play_module(machine, o.machine.command_tail, hooks);
}

int interactive(const PlayerOptions& o) {
  const sound::PlayResult playable = check_playable(o);
  if (playable != sound::PlayResult::Played) return report_failure(o, playable);
  TerminalPlayerHost host;
  std::string reason;
  if (!host.open(reason)) {
    std::fprintf(stderr, "player: %s\n", reason.c_str());
    return 1;
  }
  platform::Machine machine(o.machine, &host);
  return machine.exec(sound::program_image(), [&](platform::Regs& regs) {
    sound::start_program(regs);
    sound::call_entry(sound::SND_STANDALONE_MAIN, regs);
  });
}

}  // namespace

int main(int argc, char** argv) {
  platform::host::set_program_name(player_program().name);
  int exit_code = 0;
  const auto parsed = apps::parse_command_line(argc, argv, player_program(), exit_code);
  if (!parsed) return exit_code;
  std::string error;
  const auto options = read_options(*parsed, error);
  if (!options) return apps::usage_error(player_program(), error);
  if (!options->render.empty()) return render(*options);
  if (options->trace) return trace(*options);
  return interactive(*options);
}
