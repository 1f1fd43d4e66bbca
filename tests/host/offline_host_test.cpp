#include "platform/host/offline_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "platform/machine.h"
#include "platform/vga.h"

namespace {

using namespace platform;
using platform::host::OfflineHost;
using platform::host::OfflineSettings;
namespace fs = std::filesystem;

constexpr uint16_t CARD = 0x220;
constexpr uint32_t SOUND_BUFFER = 0x20000;  // DMA page 2, offset 0
constexpr uint32_t SOUND_BYTES = 2000;
constexpr uint32_t CARD_RATE = 10000;       // time constant 156

uint8_t pattern(uint32_t i) { return static_cast<uint8_t>(i % 100 + 1); }

void wait_retraces(int n) {
  for (int i = 0; i < n; ++i) {
    while (in8(0x3DA) & 0x08) {}
    while (!(in8(0x3DA) & 0x08)) {}
  }
}

void dsp_write(uint8_t v) {
  while (in8(CARD + 0xC) & 0x80) {}
  out8(CARD + 0xC, v);
}

// A tiny program: marks a scene, plays one block of bytes on the card, waits, then leaves a
// text page behind as a program's end screen would.
void tiny_program(Regs&) {
  mark("start");
  out8(CARD + 6, 1);
  for (int i = 0; i < 4; ++i) in8(0x80);
  out8(CARD + 6, 0);
  while (!(in8(CARD + 0xE) & 0x80)) {}
  (void)in8(CARD + 0xA);
  out8(0x0A, 0x05);  // mask channel 1
  out8(0x0C, 0x00);
  out8(0x0B, 0x49);  // single transfer, memory to card, channel 1
  out8(0x02, 0x00);
  out8(0x02, 0x00);
  out8(0x83, 0x02);
  out8(0x03, static_cast<uint8_t>((SOUND_BYTES - 1) & 0xFF));
  out8(0x03, static_cast<uint8_t>((SOUND_BYTES - 1) >> 8));
  out8(0x0A, 0x01);
  dsp_write(0xD1);
  dsp_write(0x40);
  dsp_write(156);
  dsp_write(0x14);
  dsp_write(static_cast<uint8_t>((SOUND_BYTES - 1) & 0xFF));
  dsp_write(static_cast<uint8_t>((SOUND_BYTES - 1) >> 8));
  wait_retraces(30);
  mark("scene two");
  Regs r;
  r.ax = 0x0003;
  int86(0x10, r);
  uint8_t* page = mem(TEXT_SEGMENT, 0);
  for (int i = 0; i < 4000; ++i) page[i] = static_cast<uint8_t>(i * 13);
  wait_retraces(2);
  r.ax = 0x4C00;
  int86(0x21, r);
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct OfflineRun : testing::Test {
  fs::path dir = fs::temp_directory_path() / ("host_offline_" + std::to_string(::getpid()));
  void SetUp() override { fs::remove_all(dir); }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(OfflineRun, WritesFramesAudioMarkersAndTextPage) {
  // A stale frame of an earlier run must not survive.
  fs::create_directories(dir / "frames");
  std::ofstream(dir / "frames" / "999999.png") << "old";

  OfflineHost host(OfflineSettings{dir.string(), 1, false});
  std::string error;
  ASSERT_TRUE(host.open(error)) << error;
  Machine machine(MachineConfig{}, &host);
  ProgramImage image;
  image.paragraphs = 0x100;
  image.load = [&](uint8_t*, uint16_t) {
    for (uint32_t i = 0; i < SOUND_BYTES; ++i) machine.write8(SOUND_BUFFER + i, pattern(i));
  };
  ASSERT_EQ(machine.exec(image, tiny_program), 0);
  ASSERT_TRUE(host.finish(machine.at(TEXT_SEGMENT, 0), "", error)) << error;
  EXPECT_FALSE(host.music_timed_out());

  // markers.tsv: a header, then frame, seconds with six decimals, label.
  std::istringstream markers(slurp(dir / "markers.tsv"));
  std::string line;
  std::getline(markers, line);
  EXPECT_EQ(line, "frame\ttime\tlabel");
  const std::regex row("([0-9]+)\t([0-9]+\\.[0-9]{6})\t(.*)");
  std::vector<std::string> lines;
  while (std::getline(markers, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  std::smatch first, second;
  ASSERT_TRUE(std::regex_match(lines[0], first, row)) << lines[0];
  ASSERT_TRUE(std::regex_match(lines[1], second, row)) << lines[1];
  EXPECT_EQ(first[3], "start");
  EXPECT_EQ(second[3], "scene two");
  EXPECT_EQ(std::stoull(second[1]) - std::stoull(first[1]), 30u);
  EXPECT_NEAR(std::stod(second[2]) - std::stod(first[2]), 30 / 70.086, 0.02);

  // textpage.bin: the 4,000 bytes of the page as the program left it.
  const std::string page = slurp(dir / "textpage.bin");
  ASSERT_EQ(page.size(), 4000u);
  for (int i = 0; i < 4000; ++i) ASSERT_EQ(static_cast<uint8_t>(page[i]), static_cast<uint8_t>(i * 13)) << i;

  // frames/: one file per retrace, named by retrace number, nothing stale; text frames are larger.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "frames")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names.size(), host.frames());
  EXPECT_GE(names.size(), 32u);
  EXPECT_EQ(names.front(), "000001.png");
  char last[16];
  std::snprintf(last, sizeof last, "%06zu.png", names.size());
  EXPECT_EQ(names.back(), last);

  // audio.wav: silence from machine time 0 up to the card's first byte, then its bytes, then the
  // card's silence up to the end of the last frame, so that sound and picture end together.
  const std::string wav = slurp(dir / "audio.wav");
  ASSERT_GT(wav.size(), 44u);
  const uint32_t data_size = static_cast<uint8_t>(wav[40]) | static_cast<uint8_t>(wav[41]) << 8 |
                             static_cast<uint8_t>(wav[42]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(wav[43])) << 24;
  const std::string data = wav.substr(44, data_size);
  const size_t lead = data.find(static_cast<char>(pattern(0)));
  ASSERT_NE(lead, std::string::npos);
  EXPECT_EQ(data.find_first_not_of(static_cast<char>(0x80)), lead);
  ASSERT_EQ(data.size(), ticks_within(retrace_start_time(names.size()), CARD_RATE));
  for (uint32_t i = 0; i < SOUND_BYTES; ++i) ASSERT_EQ(static_cast<uint8_t>(data[lead + i]), pattern(i)) << i;
  EXPECT_EQ(data.find_first_not_of(static_cast<char>(0x80), lead + SOUND_BYTES), std::string::npos);
  // The card started right after the start marker, within a few milliseconds of it.
  EXPECT_NEAR(static_cast<double>(lead) / CARD_RATE, std::stod(first[2]), 0.005);
}

// A program that waits for ever is ended by whichever comes first: the watchdog (nothing played
// for five seconds) or the export's bound on machine time.
TEST_F(OfflineRun, EndsARunThatWouldWaitForEver) {
  const struct {
    Time limit;
    double ends_at;
    bool by_watchdog;
  } cases[] = {
      {0, 5.0, true},
      {2 * PS_PER_SECOND, 2.0, false},
      {60 * PS_PER_SECOND, 5.0, true},
  };
  for (const auto& c : cases) {
    OfflineHost host(OfflineSettings{dir.string(), 1, false, c.limit});
    std::string error;
    ASSERT_TRUE(host.open(error)) << error;
    Machine machine(MachineConfig{}, &host);
    ProgramImage image;
    image.paragraphs = 0x100;
    machine.exec(image, [](Regs&) {
      for (;;) wait_retraces(1);  // waits on music that never comes
    });
    EXPECT_EQ(host.music_timed_out(), c.by_watchdog) << c.limit;
    EXPECT_EQ(host.time_limit_reached(), !c.by_watchdog) << c.limit;
    EXPECT_NEAR(static_cast<double>(machine.now()) / PS_PER_SECOND, c.ends_at, 0.05) << c.limit;
    ASSERT_TRUE(host.finish(machine.at(TEXT_SEGMENT, 0), "ended early", error)) << error;
    EXPECT_FALSE(fs::exists(dir / "audio.wav"));
  }
}

// The status file says what the export is: a finished one complete, an interrupted or failed one
// incomplete with the reason, one still running (or killed) in progress.
TEST_F(OfflineRun, StatusSaysWhetherTheExportIsComplete) {
  const struct {
    const char* incomplete;
    std::string status;
  } cases[] = {
      {"", "complete: "},
      {"interrupted", "incomplete: interrupted; "},
      {"the music never started: no card", "incomplete: the music never started: no card; "},
  };
  for (const auto& c : cases) {
    OfflineHost host(OfflineSettings{dir.string(), 1, false});
    std::string error;
    ASSERT_TRUE(host.open(error)) << error;
    EXPECT_EQ(slurp(dir / "status.txt").rfind("in progress", 0), 0u);
    Machine machine(MachineConfig{}, &host);
    ProgramImage image;
    image.paragraphs = 0x100;
    machine.exec(image, tiny_program);
    ASSERT_TRUE(host.finish(machine.at(TEXT_SEGMENT, 0), c.incomplete, error)) << error;
    const std::string status = slurp(dir / "status.txt");
    EXPECT_EQ(status.rfind(c.status, 0), 0u) << status;
    EXPECT_NE(status.find(std::to_string(host.frames()) + " frames"), std::string::npos) << status;
  }
}

TEST_F(OfflineRun, ASecondExportIntoTheSameTargetRefuses) {
  for (const std::string& target : std::vector<std::string>{dir.string(), (dir / "clip.mp4").string()}) {
    OfflineHost first(OfflineSettings{target, 1, false});
    OfflineHost second(OfflineSettings{target, 1, false});
    std::string error;
    if (!first.open(error)) {
      EXPECT_NE(error.find("ffmpeg"), std::string::npos) << error;  // no encoder here: nothing to lock
      continue;
    }
    EXPECT_FALSE(second.open(error));
    EXPECT_NE(error.find("another export is writing to " + target), std::string::npos) << error;
  }
  // Once the first has gone, the target is free again.
  { OfflineHost first(OfflineSettings{dir.string(), 1, false}); std::string e; ASSERT_TRUE(first.open(e)); }
  OfflineHost again(OfflineSettings{dir.string(), 1, false});
  std::string error;
  EXPECT_TRUE(again.open(error)) << error;
}

TEST(OfflineHostVideo, SaysSoWhenTheEncoderIsMissing) {
  const char* saved = std::getenv("PATH");
  const std::string path = saved ? saved : "";
  setenv("PATH", "/nonexistent", 1);
  OfflineHost host(OfflineSettings{(fs::temp_directory_path() / "x.mp4").string(), 1, false});
  std::string error;
  EXPECT_FALSE(host.open(error));
  setenv("PATH", path.c_str(), 1);
  EXPECT_NE(error.find("ffmpeg"), std::string::npos) << error;
}

}  // namespace
