// intro: the presentation on its virtual PC, shown in a window with sound, run headless, or
// exported offline. Host options only; the program itself takes no command line.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "apps/intro_options.h"
#include "apps/music_report.h"
#include "apps/timeline_scan.h"
#include "intro/image.h"
#include "platform/bios.h"
#include "platform/host/ansi_screen.h"
#include "platform/host/offline_host.h"
#include "platform/host/program_name.h"
#include "platform/host/realtime_host.h"
#include "platform/host/stop_signal.h"
#include "platform/vga.h"
#include "sound/state.h"

extern char** environ;

namespace {

using namespace apps;
using namespace platform::host;
namespace fs = std::filesystem;

constexpr const char* MODULE_NAME = "KALVOR.MOD";
// DOS leaves the last screen on the display after the program ends: the window and an export
// go on showing it for a moment, so the end screen is seen (blinking) and not only in
// textpage.bin or on the terminal.
constexpr platform::Time END_SCREEN_HOLD = 3 * platform::PS_PER_SECOND;
constexpr platform::Time END_SCREEN_STEP = platform::PS_PER_SECOND / 100;
// The presentation with its own music lasts about 171 s of machine time, the end screen's hold
// included. An export that runs twice as long without the program ending never will.
constexpr platform::Time PRESENTATION_LENGTH = 171 * platform::PS_PER_SECOND;
constexpr platform::Time EXPORT_TIME_LIMIT = 2 * PRESENTATION_LENGTH;

MusicPosition music_position() { return MusicPosition{sound::state().order, sound::state().row}; }

std::string executable_directory() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

// The display runs on after the program; the host may still end it (window closed, Ctrl+C).
void hold_last_screen(platform::Machine& machine) {
  try {
    for (platform::Time held = 0; held < END_SCREEN_HOLD; held += END_SCREEN_STEP) machine.advance(END_SCREEN_STEP);
  } catch (const platform::ProgramExit&) {
  }
}

void print_audio_stats(const AudioStats& s) {
  if (!s.played) {
    std::fprintf(stderr, "intro: audio: no device played\n");
    return;
  }
  std::fprintf(stderr,
               "intro: audio: %u Hz, %d channel(s); queue target %.0f ms, at most %.0f ms; seen %.1f-%.1f ms; "
               "clock rate %.4f-%.4f; underruns %llu; dropped bytes %llu\n",
               s.sample_rate, s.channels, s.target_ms, s.capacity_ms, s.lowest_ms, s.highest_ms,
               s.lowest_rate, s.highest_rate, static_cast<unsigned long long>(s.underruns),
               static_cast<unsigned long long>(s.dropped_bytes));
}

}  // namespace

int main(int argc, char** argv) {
  const ProgramInfo& program = intro_program();
  set_program_name(program.name);
  int exit_code = 0;
  const std::optional<ParsedOptions> parsed = parse_command_line(argc, argv, program, exit_code);
  if (!parsed) return exit_code;
  std::string error;
  const std::optional<IntroOptions> options = intro_options(*parsed, error);
  if (!options) return usage_error(program, error);

  install_stop_signals();
  const platform::MachineConfig config = machine_config(*options, environ, executable_directory());
  std::unique_ptr<RealtimeHost> realtime;
  std::unique_ptr<OfflineHost> offline;
  std::string render = options->render;
  if (render.empty()) {
    realtime = std::make_unique<RealtimeHost>(
        RealtimeSettings{!options->headless, !options->no_audio, options->scale ? options->scale : RealtimeSettings{}.scale,
                         options->fullscreen});
    if (!realtime->open(error)) {
      render = find_program("ffmpeg").empty() ? "kalvor-render" : "kalvor.mp4";
      std::error_code ec;
      std::fprintf(stderr, "intro: no display could be opened (%s); rendering offline to %s instead\n",
                   error.c_str(), fs::absolute(render, ec).string().c_str());
      realtime.reset();
    }
  }
  if (!realtime) {
    protect_finishing();
    offline = std::make_unique<OfflineHost>(OfflineSettings{render, options->scale ? options->scale : OfflineSettings{}.scale, true, EXPORT_TIME_LIMIT});
    offline->set_stretch(options->start_at, options->to);
    // markers.tsv names the music position at each scene start (the row already the next one).
    offline->set_position_probe(music_position);
    if (!offline->open(error)) {
      std::fprintf(stderr, "intro: %s\n", error.c_str());
      return 1;
    }
  } else {
    realtime->set_position_probe(music_position);
  }
  platform::Host& host = realtime ? static_cast<platform::Host&>(*realtime) : *offline;

  const bool windowed = realtime && !options->headless;
  if (windowed) {
    // The keys that go to a scene and the timeline bar need the scenes' times before they come.
    realtime->set_timeline(scan_timeline(config, [](platform::Machine& m) { intro::run(m); },
                                         [] { return !stop_requested(); }));
  }
  std::unique_ptr<platform::Machine> machine;
  int code = 0;
  bool stalled = false, closed = false, interrupted = false;
  auto one_run = [&] {
    machine.reset();
    machine = std::make_unique<platform::Machine>(config, &host);
    stalled = false;
    try {
      code = intro::run(*machine);
    } catch (const platform::MachineStalled&) {
      stalled = true;
    }
    if (realtime) realtime->stop_watching_music();
    else offline->stop_watching_music();
    // How the program's run ended; what happens while the last screen is held does not count.
    closed = realtime && realtime->window_closed();
    interrupted = stop_requested();
    const bool watchdog = realtime ? realtime->music_timed_out() : offline->music_timed_out();
    const bool ended_normally = !stalled && !watchdog && !closed && !interrupted &&
                                !(realtime && realtime->seek_asked()) &&
                                !(offline && (offline->failed() || offline->time_limit_reached() || offline->stretch_ended()));
    if (ended_normally && (offline || windowed)) hold_last_screen(*machine);
  };
  auto whole_run = [&] {
    if (realtime) realtime->start_at(options->start_at);
    one_run();
    // A seek: the program cannot be stopped and resumed mid-run, so it runs again from its
    // start on a fresh machine, fast-forwarded to the point.
    while (realtime && !closed && !interrupted) {
      const std::optional<SeekPoint> point = realtime->take_seek();
      if (!point) break;
      realtime->start_at(*point);
      one_run();
    }
  };
  if (realtime) {
    realtime->run(whole_run);
  } else {
    whole_run();
  }
  const uint8_t* text_page = machine->at(platform::TEXT_SEGMENT, 0);

  // Why the run did not end as the presentation does, in one line; empty when it did.
  const MusicWatchdog& watchdog = realtime ? realtime->watchdog() : offline->watchdog();
  std::string ended_early;
  bool by_signal = false;
  if (stalled) {
    ended_early = "the program waits for something that can never come (no device event is left)";
  } else if (watchdog.fired()) {
    ended_early = apps::music_stall_message(*machine, sound::state(), watchdog.stall(), watchdog.last_position(), MODULE_NAME);
  } else if (offline && offline->time_limit_reached()) {
    ended_early = "the export reached " + std::to_string(EXPORT_TIME_LIMIT / platform::PS_PER_SECOND) +
                  " s of machine time, twice the presentation's length, and the program had not ended";
  } else if (interrupted) {
    ended_early = "interrupted";
    by_signal = true;
  }

  if (offline) {
    if (!offline->finish(text_page, ended_early, error)) {
      std::fprintf(stderr, "intro: %s; the export in %s is incomplete\n", error.c_str(), render.c_str());
      return 1;
    }
  }
  if (realtime && options->audio_stats) print_audio_stats(realtime->audio_stats());
  realtime.reset();  // the window goes before the terminal shows the end screen

  if (!ended_early.empty()) {
    std::error_code ec;
    const std::string where = !offline ? "" : "; the export in " + fs::absolute(offline->video_path().empty() ? render : offline->video_path(), ec).string() + " is incomplete";
    std::fprintf(stderr, "intro: %s; run ended%s\n", ended_early.c_str(), where.c_str());
    return by_signal ? 130 : 1;
  }
  if (closed) return 0;

  if (offline) {
    std::error_code ec;
    std::fprintf(stderr, "intro: rendered %llu frames to %s; the export is complete\n",
                 static_cast<unsigned long long>(offline->frames()), fs::absolute(render, ec).string().c_str());
  }
  // Last, as DOS would have left it, with the shell's prompt on the cursor's row.
  const bool text_mode = machine->read8(platform::linear(platform::BDA_SEGMENT, platform::BDA_VIDEO_MODE)) == 0x03;
  if (text_mode && (isatty(STDOUT_FILENO) || options->end_screen)) {
    const std::string screen = ansi_screen(text_page, end_screen_rows(machine->vga().cursor_row()));
    std::fwrite(screen.data(), 1, screen.size(), stdout);
  }
  return code;
}
