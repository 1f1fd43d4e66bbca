// The presentation's host options: how it is shown, heard or exported, and which machine it
// runs on. The program itself takes no command line.
#pragma once

#include <optional>
#include <string>

#include "apps/options.h"
#include "platform/host/seek_point.h"
#include "platform/machine.h"

namespace apps {

struct IntroOptions {
  std::string render;           // offline export target: a directory, or a video file for ffmpeg
  unsigned fps = 0;             // pace of the loops not tied to the retrace; 0: each loop's own
  int scale = 0;                // window size 320x240 per unit, video 336x210 per unit; 0: each one's default
  bool fullscreen = false;
  bool headless = false;        // real time without a window
  bool no_audio = false;        // real time with null audio that keeps the timing
  bool end_screen = false;      // print the end screen even when stdout is no terminal
  bool audio_stats = false;     // report the host audio queue at the end of a real-time run
  platform::host::SeekPoint start_at;                // where the run is shown or exported from
  std::optional<platform::host::SeekPoint> to;       // where an export ends (default: the end)
  platform::MachineConfig machine;  // the card and memory options; the rest is filled in later
};

const ProgramInfo& intro_program();

// Reads the parsed options; on a bad value returns nothing and sets `error`.
std::optional<IntroOptions> intro_options(const ParsedOptions& parsed, std::string& error);

// The machine the presentation runs on: the card and memory options, the pace, the program's
// fixed environment with the host's ULTRASND and BLASTER in it, the current directory, and the data
// directories where the music module is found when it is not in the current directory: the
// executable's own directory first, then the installed data directory.
platform::MachineConfig machine_config(const IntroOptions& options, char** environment,
                             const std::string& executable_directory);

}  // namespace apps
