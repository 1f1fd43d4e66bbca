// The presentation in the page: the intro on its virtual PC, in real time or offline, with the
// page's address options. After the program ends the last screen (the end screen) stays up:
// in real time the machine goes on running it, blinking, until the page stops the run; offline
// for three seconds, as an export shows it.
#include <emscripten.h>

#include "intro/image.h"
#include "page_options.h"
#include "page_run.h"
#include "apps/music_report.h"
#include "sound/state.h"

namespace {

using platform::host::web::Pace;
using platform::host::web::WebHost;

constexpr const char* DATA_DIRECTORY = "/kalvor";
constexpr const char* MODULE_NAME = "KALVOR.MOD";
constexpr platform::Time END_SCREEN_HOLD = 3 * platform::PS_PER_SECOND;
constexpr platform::Time END_SCREEN_STEP = platform::PS_PER_SECOND / 100;

void hold_last_screen(platform::Machine& machine, bool until_stopped) {
  try {
    for (platform::Time held = 0; until_stopped || held < END_SCREEN_HOLD; held += END_SCREEN_STEP) {
      machine.advance(END_SCREEN_STEP);
    }
  } catch (const platform::ProgramExit&) {
  }
}

}  // namespace

extern "C" {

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
  host.set_position_probe([] { return platform::host::MusicPosition{sound::state().order, sound::state().row}; });
  const web_page::PageRun run(host);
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
  if (host.stop_requested() || host.stopped_at_frame()) return code;
  hold_last_screen(machine, !offline);
  return code;
}

}  // extern "C"
