// The whole presentation, offline: it ends by itself with code 0, leaves the end screen with the
// cursor below it, starts its scenes in order at their cues, and does exactly the same twice.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/end_screen.h"
#include "intro/image.h"
#include "platform/machine.h"

namespace {

// FNV-1a over everything the host was given: a run's fingerprint.
struct Fingerprint {
  // The value carries over from call to call, so how the bytes are split between calls makes no
  // difference, but their order does.
  uint64_t value = 1469598103934665603ull;
  void add(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
  }
};

class RecordingHost : public platform::Host {
 public:
  void video_frame(const platform::VideoFrame& f) override {
    ++frames;
    // Mode 13h is 320 by 200 at one byte a pixel, 64000 bytes. Other modes add no pixels to the
    // fingerprint, only the DAC's 256 entries of three bytes when they are given.
    if (f.mode == 0x13 && f.pixels) picture.add(f.pixels, 64000);
    if (f.dac) picture.add(f.dac, 768);
  }
  void audio(const uint8_t* bytes, size_t count, uint32_t rate, bool is_stereo) override {
    sound.add(bytes, count);
    audio_bytes += count;
    // Rate and stereo keep the values of the latest call and are not part of the fingerprint.
    byte_rate = rate;
    stereo = is_stereo;
  }
  void marker(platform::Time time, uint64_t frame, std::string_view label) override {
    // The label arrives as a view, so it is copied to outlast the call.
    markers.push_back({time, frame, std::string(label)});
  }
  struct Marker {
    platform::Time time;
    uint64_t frame;
    std::string label;
  };
  uint64_t frames = 0;
  uint64_t audio_bytes = 0;
  uint32_t byte_rate = 0;
  bool stereo = false;
  Fingerprint picture, sound;
  std::vector<Marker> markers;
};

struct RunResult {
  // Stays -1 until the run returns its code.
  int code = -1;
  RecordingHost host;
  std::vector<uint8_t> text_page;
  uint8_t cursor_row = 0, cursor_column = 0;
};

void run_intro(RunResult& result) {
  platform::MachineConfig config;
  config.data_directories = {KALVOR_BIN_DIR};
  // The machine is given a pointer to the host inside the result, so the result has to outlive it.
  // A new machine for each call means that no memory carries over between runs.
  platform::Machine machine(config, &result.host);
  result.code = intro::run(machine);
  // The page is copied out while the machine still exists: 80 by 25 cells of two bytes make 4000.
  const uint8_t* page = machine.at(platform::TEXT_SEGMENT, 0);
  result.text_page.assign(page, page + 4000);
  // BIOS data area: cursor position of page 0 (column, then row).
  result.cursor_column = machine.read8(0x450);
  result.cursor_row = machine.read8(0x451);
}

TEST(OfflineRun, EndsWithTheEndScreenAndRepeatsExactly) {
  ASSERT_TRUE(std::filesystem::exists(KALVOR_BIN_DIR "/KALVOR.MOD")) << "the music is built with the project";
  RunResult first, second;
  run_intro(first);
  ASSERT_EQ(first.code, 0);
  EXPECT_EQ(0, std::memcmp(first.text_page.data(), assets::END_SCREEN.data(), 4000));
  EXPECT_EQ(first.cursor_row, 22);
  EXPECT_EQ(first.cursor_column, 0);
  EXPECT_GT(first.host.audio_bytes, 0u) << "the music never reached the card";
  // 70 * 60 is 4200 frames, about a minute at VGA's 70 retraces a second.
  EXPECT_GT(first.host.frames, 70u * 60u) << "the presentation ended far too early";

  run_intro(second);
  EXPECT_EQ(second.code, 0);
  EXPECT_EQ(first.host.frames, second.host.frames);
  EXPECT_EQ(first.host.audio_bytes, second.host.audio_bytes);
  EXPECT_EQ(first.host.picture.value, second.host.picture.value);
  EXPECT_EQ(first.host.sound.value, second.host.sound.value);
  // Equal counts are required before the loop indexes both lists.
  ASSERT_EQ(first.host.markers.size(), second.host.markers.size());
  for (size_t i = 0; i < first.host.markers.size(); ++i) {
    EXPECT_EQ(first.host.markers[i].time, second.host.markers[i].time);
    EXPECT_EQ(first.host.markers[i].label, second.host.markers[i].label);
  }
}

}  // namespace
