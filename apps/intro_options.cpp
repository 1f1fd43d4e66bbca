/*
 * Turns the parsed command line into the settings of one run. intro_program supplies the option
 * table, intro_options checks the values against it and fills an IntroOptions, and machine_config
 * joins that with the host's environment and directories to configure the machine. Checking stops
 * at the first bad option and leaves its message in error. The help text and the --fps messages
 * take their lower limit from the same calculation, so they agree.
 */
#include "apps/intro_options.h"

#include <cstdio>

#include "apps/machine_options.h"
#include "apps/seek_option.h"
#include "platform/environment.h"
#include "platform/host/video_formats.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace apps {

namespace {

// A scene that waits for one exact music row (the flashing rotozoom's cue) looks at the music
// once a frame: a frame that lasts longer than a row can let its row pass unseen, and the run
// would wait for ever. A row is 6 ticks of the sound system's 51.2 a second.
constexpr double ROW_SECONDS = 6 / 51.2;

// --fps N holds each frame for a whole number of retraces (70.09 a second).
double frame_seconds(unsigned fps) {
  // Dots per frame over dots per second gives about 14.3 ms, so eight retraces (about 114 ms) fit
  // within a row of about 117 ms and nine (about 128 ms) do not.
  const double retrace_seconds = static_cast<double>(platform::VGA_DOTS_PER_LINE * platform::VGA_LINES_PER_FRAME) / platform::VGA_DOT_CLOCK_HZ;
  return platform::pace_retraces_for_fps(fps) * retrace_seconds;
}

// Searches upward from 1 for the first rate whose paced frame is shorter than a row. It goes
// through frame_seconds because rounding to whole retraces decides the real length, not 1/N.
unsigned slowest_fps() {
  unsigned fps = 1;
  while (frame_seconds(fps) >= ROW_SECONDS) ++fps;
  return fps;
}

// Adding 0.5 before the cast rounds to the nearest millisecond: 0.1171875 s becomes 117.69 and
// prints as 117 ms.
std::string milliseconds(double seconds) { return std::to_string(static_cast<int>(seconds * 1000 + 0.5)) + " ms"; }

}  // namespace

const ProgramInfo& intro_program() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid. The
  // lambda is needed because part of the table is computed.
  static const ProgramInfo program = [] {
    ProgramInfo info{
        "intro",
        "[options]",
        "The presentation on its virtual PC: a window with sound, headless, or exported offline.",
        {
            {"render", "DIR|FILE.mp4", "export offline: frames, audio.wav, textpage.bin, markers.tsv in DIR, or one video file (ffmpeg)"},
            {"fps", "N", "pace every loop not tied to the retrace at the whole number of refreshes nearest N a second, "
                         "at least " + std::to_string(slowest_fps()) + " (default: each loop's own, see the README)"},
            {"scale", "N", "window size, 320x240 per unit (default 3); video size, 336x210 per unit shown at 4:3 (default 2)"},
            {"fullscreen", "", "start in fullscreen (Alt+Enter toggles)"},
            {"headless", "", "real time without a window"},
            {"no-audio", "", "real time with silent audio that keeps the timing"},
            {"start-at", "WHERE", "start at a scene (\"scene 9\", \"advert\"), a music position ORDER:ROW (8:0) or machine seconds"},
            {"from", "WHERE", "with --render: export from WHERE (as --start-at)"},
            {"to", "WHERE", "with --render: export up to WHERE"},
        }};
    for (OptionSpec& spec : machine_option_specs()) info.options.push_back(std::move(spec));
    info.options.push_back({"end-screen", "", "print the end screen to stdout even when it is not a terminal"});
    info.options.push_back({"audio-stats", "", "report the host audio queue (level, underruns) after a real-time run"});
    info.notes =
        "in the window:\n"
        "  Space                     pause / resume\n"
        "  .                         one frame on, while paused\n"
        "  Right / Left              next / previous scene start\n"
        "  Home                      from the start\n"
        "  mouse                     shows the timeline; a click on it goes there\n"
        "  Alt+Enter                 fullscreen\n"
        "  Ctrl+F5                   screenshot (PNG in the current directory)\n";
    return info;
  }();
  return program;
}

namespace {

// Writes to point only on success; on failure the parser's reason is put behind the option's name.
bool read_point(const ParsedOptions& parsed, const std::string& name, platform::host::SeekPoint& point,
                std::string& error) {
  std::string why;
  const auto p = parse_seek_point(parsed.value(name), why);
  if (!p) {
    error = "bad value for --" + name + ": " + why;
    return false;
  }
  point = *p;
  return true;
}

bool read_seek_options(const ParsedOptions& parsed, IntroOptions& o, std::string& error) {
  const bool render = parsed.has("render");
  // --start-at is not in this list because it works with or without --render.
  for (const char* name : {"from", "to"}) {
    if (parsed.has(name) && !render) {
      error = std::string("--") + name + " exports a stretch: it needs --render (to watch from a point, use --start-at)";
      return false;
    }
  }
  // Both options fill o.start_at, so if both were accepted the later one read would silently win.
  if (parsed.has("start-at") && parsed.has("from")) {
    error = "--start-at and --from name the same point: give one";
    return false;
  }
  for (const char* name : {"start-at", "from"}) {
    if (parsed.has(name) && !read_point(parsed, name, o.start_at, error)) return false;
  }
  if (parsed.has("to")) {
    // The optional must hold a value before read_point can write into it; without --to it stays
    // empty.
    o.to.emplace();
    if (!read_point(parsed, "to", *o.to, error)) return false;
    // This comparison needs the start point already read, so --to is handled after --start-at and
    // --from.
    if (ends_before_start(o.start_at, *o.to)) {
      error = "--to \"" + parsed.value("to") + "\" comes before the stretch's start: nothing to export";
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<IntroOptions> intro_options(const ParsedOptions& parsed, std::string& error) {
  IntroOptions o;
  if (parsed.has("render")) {
    o.render = parsed.value("render");
    // An empty render name means a real-time run to the caller, so accepting one here would open
    // the window instead of exporting.
    if (o.render.empty()) {
      error = "--render needs a directory or a video file name";
      return std::nullopt;
    }
    if (platform::host::names_unmade_video(o.render)) {
      error = "--render \"" + o.render + "\": the export makes videos as " + platform::host::made_video_extensions() +
              ", or a directory of frames; not this format";
      return std::nullopt;
    }
  }
  if (parsed.has("fps")) {
    // Parsing accepts rates from 1 so that a number that is merely too slow reaches the check
    // below and gets its fuller explanation. Anything else gets a message naming the true lower
    // limit.
    const auto v = decimal_option(parsed, "fps", 1, 1000, error);
    if (!v) {
      error = bad_value(parsed, "fps", std::to_string(slowest_fps()) + "-1000");
      return std::nullopt;
    }
    if (frame_seconds(*v) >= ROW_SECONDS) {
      error = "--fps " + std::to_string(*v) + " is too slow: a frame would last " + milliseconds(frame_seconds(*v)) +
              ", longer than a music row (" + milliseconds(ROW_SECONDS) +
              "), and a scene waiting for one exact row could miss it and never end; the slowest is " +
              std::to_string(slowest_fps());
      return std::nullopt;
    }
    o.fps = *v;
  }
  if (parsed.has("scale")) {
    // Without --scale the field keeps its initial value; the caller takes 0 as a request for the
    // chosen host's own default.
    const auto v = decimal_option(parsed, "scale", 1, 16, error);
    if (!v) return std::nullopt;
    o.scale = static_cast<int>(*v);
  }
  if (!read_machine_options(parsed, o.machine, error)) return std::nullopt;
  if (!read_seek_options(parsed, o, error)) return std::nullopt;
  o.fullscreen = parsed.has("fullscreen");
  o.headless = parsed.has("headless");
  o.no_audio = parsed.has("no-audio");
  o.end_screen = parsed.has("end-screen");
  o.audio_stats = parsed.has("audio-stats");
  if (!parsed.positional.empty()) {
    error = "unexpected argument \"" + parsed.positional.front() + "\" (the presentation takes no file)";
    return std::nullopt;
  }
  return o;
}

platform::MachineConfig machine_config(const IntroOptions& options, char** environment,
                             const std::string& executable_directory) {
  // Works on a copy, so the directories added below never reach the caller's options.
  platform::MachineConfig config = options.machine;
  config.pace_fps = options.fps;
  config.environment = platform::program_environment(environment);
  config.current_directory = ".";
  // The name is empty when the caller could not find its own path. Otherwise this directory goes
  // ahead of the installed data directory.
  if (!executable_directory.empty()) config.data_directories.push_back(executable_directory);
  config.data_directories.emplace_back(KALVOR_DATA_DIR);
  return config;
}

}  // namespace apps
