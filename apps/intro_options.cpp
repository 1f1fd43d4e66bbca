#include "apps/intro_options.h"

namespace apps {

const ProgramInfo& intro_program() {
  static const ProgramInfo program{
      "intro",
      "[options]",
      "The presentation on its virtual PC: a window with sound, headless, or exported offline.",
      {
          {"render", "DIR|FILE.mp4", "export offline: frames, audio.wav, textpage.bin, markers.tsv in DIR, or one video file (ffmpeg)"},
          {"fps", "N", "pace of the loops not tied to the retrace (default 35)"},
          {"scale", "N", "window and video size, 320x240 per unit (default 3)"},
          {"fullscreen", "", "start in fullscreen (Alt+Enter toggles)"},
          {"headless", "", "real time without a window"},
          {"no-audio", "", "real time with silent audio that keeps the timing"},
          {"card", "none|mono|stereo", "the sound card the machine has (default stereo)"},
          {"card-port", "HEX", "the card's base port, 100-3B0 (default 220)"},
          {"card-irq", "N", "the card's interrupt line (default 5)"},
          {"card-dma", "N", "the card's DMA channel, 0-3 (default 1)"},
          {"no-ems", "", "a machine without expanded memory"},
          {"end-screen", "", "print the end screen to stdout even when it is not a terminal"},
          {"audio-stats", "", "report the host audio queue (level, underruns) after a real-time run"},
      }};
  return program;
}

std::optional<IntroOptions> intro_options(const ParsedOptions& parsed, std::string& error) {
  IntroOptions o;
  auto number = [&](const char* name, uint32_t min, uint32_t max, bool hex) -> std::optional<uint32_t> {
    const std::string& text = parsed.value(name);
    std::optional<uint32_t> v = hex ? parse_hex(text, min, max) : parse_decimal(text, min, max);
    if (!v) error = "bad value for --" + std::string(name) + ": \"" + text + "\"";
    return v;
  };
  if (parsed.has("render")) {
    o.render = parsed.value("render");
    if (o.render.empty()) {
      error = "--render needs a directory or a video file name";
      return std::nullopt;
    }
  }
  if (parsed.has("fps")) {
    auto v = number("fps", 1, 1000, false);
    if (!v) return std::nullopt;
    o.fps = *v;
  }
  if (parsed.has("scale")) {
    auto v = number("scale", 1, 16, false);
    if (!v) return std::nullopt;
    o.scale = static_cast<int>(*v);
  }
  if (parsed.has("card")) {
    const std::string& kind = parsed.value("card");
    if (kind == "none") o.card = platform::CardKind::None;
    else if (kind == "mono") o.card = platform::CardKind::Mono;
    else if (kind == "stereo") o.card = platform::CardKind::Stereo;
    else {
      error = "bad value for --card: \"" + kind + "\" (none, mono or stereo)";
      return std::nullopt;
    }
  }
  if (parsed.has("card-port")) {
    auto v = number("card-port", platform::CARD_PORT_MIN, platform::CARD_PORT_MAX, true);
    if (!v) return std::nullopt;
    o.card_port = static_cast<uint16_t>(*v);
  }
  if (parsed.has("card-irq")) {
    auto v = number("card-irq", 0, 15, false);
    if (!v) return std::nullopt;
    o.card_irq = static_cast<uint8_t>(*v);
  }
  if (parsed.has("card-dma")) {
    auto v = number("card-dma", 0, 3, false);
    if (!v) return std::nullopt;
    o.card_dma = static_cast<uint8_t>(*v);
  }
  o.fullscreen = parsed.has("fullscreen");
  o.headless = parsed.has("headless");
  o.no_audio = parsed.has("no-audio");
  o.ems = !parsed.has("no-ems");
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
  platform::MachineConfig config;
  config.card = options.card;
  config.card_port = options.card_port;
  config.card_irq = options.card_irq;
  config.card_dma = options.card_dma;
  config.ems = options.ems;
  config.pace_fps = options.fps;
  for (char** e = environment; e && *e; ++e) config.environment.emplace_back(*e);
  config.current_directory = ".";
  if (!executable_directory.empty()) config.data_directories.push_back(executable_directory);
  config.data_directories.emplace_back(KALVOR_DATA_DIR);
  return config;
}

}  // namespace apps
