// `player --render`: the module played offline through the sound system's entries, with the
// stand-alone player's own start-up (sound::play_module), and what the card plays written as a
// WAV at the card's rate.
//
// Where it stops: a song that ends by itself stops once the card has played what was mixed before
// its end. A song that loops stops where it comes back to a row it has already played for the
// `loops`-th time (SongWatch), after the rest of that row and a short fade-out. --seconds N
// renders N seconds whatever the song does; a song that neither ends nor comes back stops at the
// 600 s limit, and says so.
#pragma once

#include <optional>
#include <string>

#include "platform/machine.h"
#include "sound/program.h"

namespace apps {

constexpr double DEFAULT_RENDER_LIMIT_SECONDS = 600;
constexpr double RENDER_FADE_SECONDS = 2;

struct RenderJob {
  platform::MachineConfig machine;  // command_tail: the module's DOS name
  std::string out;                  // the WAV file
  std::optional<double> seconds;
  int loops = 1;
  double expected_seconds = 0;      // for the progress bar (0: unknown)
};

struct RenderOutcome {
  sound::PlayResult played = sound::PlayResult::Played;
  bool written = true;         // the WAV was written in full
  double seconds = 0;          // of audio written
  bool hit_limit = false;      // stopped at the 600 s limit, the song still going
  std::string stalled;         // why the music stopped, when the watchdog ended the render
  std::string write_error;     // why the WAV could not be written
};

RenderOutcome render_module(const RenderJob& job);

}  // namespace apps
