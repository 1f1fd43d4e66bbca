// The presentation in the page: the intro on its virtual PC, in real time or offline, with the
// page's address options. After the program ends the last screen (the end screen) stays up:
// in real time the machine goes on running it, blinking, until the page stops the run or seeks;
// offline for three seconds, as an export shows it.
//
// A seek (a key, a click on the timeline, start= in the address) runs the program again from its
// start on a fresh machine, fast-forwarded by the host up to the point, as the native window
// does. The timeline's scene starts come from one silent run made while the page loads.
#include <emscripten.h>

#include <memory>

#include "apps/music_report.h"
#include "apps/timeline_scan.h"
#include "intro/image.h"
#include "page_options.h"
#include "page_run.h"
#include "sound/state.h"

namespace {

using platform::host::MusicPosition;
using platform::host::web::Pace;
using platform::host::web::WebHost;

constexpr const char* DATA_DIRECTORY = "/kalvor";
constexpr const char* MODULE_NAME = "KALVOR.MOD";
constexpr platform::Time END_SCREEN_HOLD = 3 * platform::PS_PER_SECOND;
constexpr platform::Time END_SCREEN_STEP = platform::PS_PER_SECOND / 100;

// The timeline of the options last scanned, so that the run started by the click need not scan.
struct ScannedTimeline {
  std::string args;
  platform::host::Timeline timeline;
};
std::unique_ptr<ScannedTimeline> scanned;

MusicPosition music_position() { return MusicPosition{sound::state().order, sound::state().row}; }

void hold_last_screen(platform::Machine& machine, bool until_stopped) {
  try {
    for (platform::Time held = 0; until_stopped || held < END_SCREEN_HOLD; held += END_SCREEN_STEP) {
      machine.advance(END_SCREEN_STEP);
    }
  } catch (const platform::ProgramExit&) {
  }
}

const platform::host::Timeline& timeline_for(const std::string& args, const platform::MachineConfig& config) {
  if (!scanned || scanned->args != args) {
    scanned = std::make_unique<ScannedTimeline>();
    scanned->args = args;
    scanned->timeline = apps::scan_timeline(config, [](platform::Machine& m) { intro::run(m); }, [] {
      platform::host::web::step_aside_if_due();
      return true;
    });
  }
  return scanned->timeline;
}

// One run of a fresh machine, from its start (the host shows it from where start_at said).
// Gives the program's exit code, or 1 with the page's message set when the music or the machine
// stopped it.
int one_run(const platform::MachineConfig& config, WebHost& host, bool offline) {
  platform::Machine machine(config, &host);
  int code = 0;
  try {
    code = intro::run(machine);
  } catch (const platform::MachineStalled&) {
    web_page::set_message("the program waits for something that can never come (no device event is left); run ended");
    return 1;
  }
  host.stop_watching_music();
  if (const platform::host::MusicWatchdog& watchdog = host.watchdog(); watchdog.fired()) {
    web_page::set_message(apps::music_stall_message(machine, sound::state(), watchdog.stall(), watchdog.last_position(),
                                                    MODULE_NAME) + "; run ended");
    return 1;
  }
  if (host.stop_requested() || host.stopped_at_frame() || host.seek_asked()) return code;
  hold_last_screen(machine, !offline);
  return code;
}

}  // namespace

extern "C" {

// The timeline of the presentation with the page's options: one silent run, stepping aside so
// that the page stays responsive. Gives 0, or 2 for a bad option (web_last_message() says why).
EMSCRIPTEN_KEEPALIVE int web_scan_intro(const char* args) {
  std::string error;
  const std::optional<apps::IntroOptions> options = web_page::page_options(args, error);
  if (!options) {
    web_page::set_message(error);
    return 2;
  }
  timeline_for(args, web_page::page_machine(*options, DATA_DIRECTORY));
  return 0;
}

// Runs the presentation; the page calls it asynchronously (the run suspends). Gives the
// program's exit code, 1 when the music never started or the machine stalled, 2 for a bad
// option; web_last_message() says why.
EMSCRIPTEN_KEEPALIVE int web_run_intro(const char* args, int offline, double stop_after_frame) {
  std::string error;
  const std::optional<apps::IntroOptions> options = web_page::page_options(args, error);
  if (!options) {
    web_page::set_message(error);
    return 2;
  }
  const platform::MachineConfig config = web_page::page_machine(*options, DATA_DIRECTORY);
  WebHost host({offline ? Pace::Offline : Pace::Realtime, static_cast<uint64_t>(stop_after_frame)});
  host.set_position_probe(music_position);
  if (!offline) host.set_timeline(timeline_for(args, config));
  const web_page::PageRun run(host);
  host.start_at(options->start_at);
  int code = one_run(config, host, offline != 0);
  while (!host.stop_requested()) {
    const std::optional<platform::host::SeekPoint> point = host.take_seek();
    if (!point) break;
    host.start_at(*point);
    code = one_run(config, host, offline != 0);
  }
  return code;
}

}  // extern "C"
