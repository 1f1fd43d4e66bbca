/*
 * Checks how the intro's command line becomes settings, and which file names stand for a video.
 * Most cases go through one helper that chains the general option parser with the intro's own
 * reading of the values, and either stage can refuse with an error text. The accepted and the
 * rejected command lines are tables, so a new rule usually needs only a new row. The whole entry
 * point is run apart from these, with its output captured, because there the exit code and the
 * stream used matter as well.
 */
#include "apps/intro_options.h"
#include "platform/host/offline_host.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace apps;
using platform::host::renders_video;

// Runs both stages in their order: parse_options splits the arguments by the program's option
// list, then intro_options reads the values. An empty result from either one is a refusal, with
// the reason expected in `error`.
std::optional<IntroOptions> parse(const std::vector<std::string>& args, std::string& error) {
  std::vector<OptionSpec> specs = intro_program().options;
  std::optional<ParsedOptions> parsed = parse_options(args, specs, error);
  if (!parsed) return std::nullopt;
  return intro_options(*parsed, error);
}

// One command line and a test of the options it gives. A null `holds` marks a line that must be
// refused.
struct Accepted {
  std::vector<std::string> args;
  std::function<bool(const IntroOptions&)> holds;
};

TEST(IntroOptions, ValuesInBothSpellings) {
  // The first row fixes the defaults. Its fps of 0 cannot be typed, since the accepted range
  // starts at 9, so 0 is left to mean that no rate was given. Ports are read as hexadecimal in
  // each spelling: 240, 0x260 and 280h give 0x240, 0x260 and 0x280.
  const std::vector<Accepted> cases = {
      {{}, [](const IntroOptions& o) { return o.fps == 0 && o.scale == 0 && o.machine.card == platform::CardKind::Stereo && o.machine.card_port == 0x220 && o.machine.card_irq == 5 && o.machine.card_dma == 1 && o.machine.ems && o.render.empty(); }},
      {{"--render", "out"}, [](const IntroOptions& o) { return o.render == "out"; }},
      {{"--render=clip.mp4"}, [](const IntroOptions& o) { return o.render == "clip.mp4"; }},
      {{"--fps", "70"}, [](const IntroOptions& o) { return o.fps == 70; }},
      {{"--fps=1000"}, [](const IntroOptions& o) { return o.fps == 1000; }},
      {{"--fps", "9"}, [](const IntroOptions& o) { return o.fps == 9; }},  // 111 ms: still shorter than a row
      {{"--render=--odd"}, [](const IntroOptions& o) { return o.render == "--odd"; }},  // said to be the value
      {{"--render", "clip.webm"}, [](const IntroOptions& o) { return o.render == "clip.webm"; }},
      {{"--scale", "4", "--fullscreen"}, [](const IntroOptions& o) { return o.scale == 4 && o.fullscreen; }},
      {{"--card", "none"}, [](const IntroOptions& o) { return o.machine.card == platform::CardKind::None; }},
      {{"--card=mono"}, [](const IntroOptions& o) { return o.machine.card == platform::CardKind::Mono; }},
      {{"--card-port", "240"}, [](const IntroOptions& o) { return o.machine.card_port == 0x240; }},
      {{"--card-port=0x260"}, [](const IntroOptions& o) { return o.machine.card_port == 0x260; }},
      {{"--card-port", "280h"}, [](const IntroOptions& o) { return o.machine.card_port == 0x280; }},
      {{"--card-irq", "10", "--card-dma", "3"}, [](const IntroOptions& o) { return o.machine.card_irq == 10 && o.machine.card_dma == 3; }},
      {{"--no-ems", "--headless", "--no-audio"}, [](const IntroOptions& o) { return !o.machine.ems && o.headless && o.no_audio; }},
      {{"--", "--render"}, nullptr},  // after "--" nothing is an option, and the program takes no file
  };
  for (const Accepted& c : cases) {
    std::string error;
    std::optional<IntroOptions> o = parse(c.args, error);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    if (!c.holds) {
      EXPECT_FALSE(o) << joined;
      continue;
    }
    ASSERT_TRUE(o) << joined << ": " << error;
    EXPECT_TRUE(c.holds(*o)) << joined;
  }
}

TEST(IntroOptions, RejectsWithAMessageNamingTheProblem) {
  // The second part of a row is a fragment to be found in the message, not the whole of it.
  // Several rows sit just past a limit: port 3C0 where 3B0 is the last, interrupt 16 where 15 is.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"-x"}, "unknown option -x"},
      {{"--fps"}, "needs a value"},
      {{"--fps", "0"}, "--fps: \"0\" (9-1000)"},
      {{"--fps", "35.5"}, "--fps"},
      {{"--fps", "-3"}, "--fps"},
      {{"--scale", "17"}, "--scale"},
      {{"--card", "gus"}, "--card: \"gus\" (none, mono or stereo)"},
      {{"--card-port", "0x"}, "--card-port"},
      {{"--card-port", "10000"}, "--card-port: \"10000\" (100-3B0)"},
      {{"--card-port", "20"}, "--card-port"},   // the interrupt controller's ports
      {{"--card-port", "3C0"}, "--card-port"},  // the VGA's
      {{"--card-irq", "16"}, "--card-irq: \"16\" (3-15 but 8)"},
      {{"--card-dma", "5"}, "--card-dma: \"5\" (0-3)"},
      {{"--headless=yes"}, "takes no value"},
      {{"--render="}, "--render"},
      {{"KALVOR.MOD"}, "unexpected argument"},
  };
  for (const auto& [args, expected] : cases) {
    std::string error;
    EXPECT_FALSE(parse(args, error)) << args.front();
    EXPECT_NE(error.find(expected), std::string::npos) << args.front() << " -> " << error;
  }
}

TEST(CommandLine, UsageErrorsExitWithTwoAndHelpWithZero) {
  const struct {
    std::vector<const char*> argv;
    bool continues;
    int exit_code;
  } cases[] = {
      {{"intro", "--bogus"}, false, 2},
      {{"intro", "--card"}, false, 2},
      {{"intro", "--help"}, false, 0},
      {{"intro", "--version"}, false, 0},
      {{"intro", "--headless"}, true, -1},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv;
    for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
    // The start value doubles as the expected one for a run that continues: -1 afterwards shows
    // that the parser left the code alone.
    int exit_code = -1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool continues = parse_command_line(static_cast<int>(argv.size()), argv.data(), intro_program(), exit_code).has_value();
    // Both captures end before the first check, because failure messages go to standard output and
    // would otherwise be swallowed.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(continues, c.continues) << c.argv[1];
    EXPECT_EQ(exit_code, c.exit_code) << c.argv[1];
    if (c.exit_code == 2) {
      EXPECT_NE(err.find("usage: intro"), std::string::npos);
    }
    if (c.exit_code == 0) {
      EXPECT_TRUE(err.empty());
    }
  }
}

// The extension counts in either case of letters. A closing slash makes the name a directory, and
// a name that is nothing but ".mp4" has no extension, as in std::filesystem.
TEST(IntroOptions, VideoTargetsAreKnownByTheirExtension) {
  EXPECT_TRUE(renders_video("out/kalvor.mp4"));
  EXPECT_TRUE(renders_video("CLIP.MKV"));
  EXPECT_FALSE(renders_video("kalvor-render"));
  EXPECT_FALSE(renders_video("frames.mp4/"));
  EXPECT_FALSE(renders_video(".mp4"));
}

}  // namespace
