// A video export as a player sees it: the file's frame size and shape, and a decoded frame
// against the exact picture. Needs the ffmpeg and ffprobe programs (skipped without them).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/host/frame_render.h"
#include "platform/host/offline_host.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace {

using namespace platform;
using platform::host::OfflineHost;
using platform::host::OfflineSettings;
namespace fs = std::filesystem;

constexpr uint8_t COLOURS[][3] = {{63, 0, 0}, {0, 0, 63}, {0, 63, 0}, {63, 63, 0}, {0, 0, 0}, {63, 63, 63}};
constexpr int COLOUR_COUNT = sizeof COLOURS / sizeof COLOURS[0];

// The hardest picture for the encoder's colour: saturated colours changing at every pixel
// across, in bands of a few rows.
uint8_t colour_at(int x, int y) { return static_cast<uint8_t>((x + y / 8) % COLOUR_COUNT); }

void wait_retraces(int n) {
  for (int i = 0; i < n; ++i) {
    while (in8(0x3DA) & 0x08) {}
    while (!(in8(0x3DA) & 0x08)) {}
  }
}

void coloured_columns(Regs&) {
  Regs r;
  r.ax = 0x0013;
  int86(0x10, r);
  for (int i = 0; i < COLOUR_COUNT; ++i) {
    out8(0x3C8, static_cast<uint8_t>(i));
    for (const uint8_t c : COLOURS[i]) out8(0x3C9, c);
  }
  uint8_t* screen = mem(0xA000, 0);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) screen[y * 320 + x] = colour_at(x, y);
  }
  wait_retraces(20);
  r.ax = 0x4C00;
  int86(0x21, r);
}

std::string output_of(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

TEST(VideoExport, KeepsEveryPixelOfTheGraphicsScreenAsAWholeBlockInItsOwnColour) {
  if (platform::host::find_program("ffmpeg").empty() || platform::host::find_program("ffprobe").empty()) {
    GTEST_SKIP() << "no ffmpeg here";
  }
  const fs::path video = fs::temp_directory_path() / ("host_video_" + std::to_string(::getpid()) + ".mp4");
  const int scale = 2;
  {
    OfflineHost host(OfflineSettings{video.string(), scale, false});
    std::string error;
    ASSERT_TRUE(host.open(error)) << error;
    Machine machine(MachineConfig{}, &host);
    ProgramImage image;
    image.paragraphs = 0x100;
    ASSERT_EQ(machine.exec(image, coloured_columns), 0);
    ASSERT_TRUE(host.finish(machine.at(TEXT_SEGMENT, 0), "", error)) << error;
  }

  // Twice the VGA frame each way, shown at 4:3 by its pixels' shape, colour at full resolution.
  EXPECT_EQ(output_of("ffprobe -v error -select_streams v:0 -show_entries "
                      "stream=width,height,sample_aspect_ratio,display_aspect_ratio,pix_fmt -of csv=p=0 '" +
                      video.string() + "'"),
            "672,420,5:6,4:3,yuv444p\n");

  const int width = platform::host::video_width(scale), height = platform::host::video_height(scale);
  const std::string frame = output_of("ffmpeg -v error -i '" + video.string() +
                                      "' -vf 'select=eq(n\\,10)' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  fs::remove(video);
  ASSERT_EQ(frame.size(), static_cast<size_t>(width * height * 3));
  // Every output pixel against the colour of the source pixel it repeats: a scaler that blends
  // neighbouring pixels, a picture shifted by a pixel or an encoder that smears the edges misses
  // by far more, and far more often, than the small error of the encoding itself.
  long total_error = 0;
  int far_off = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int sx = x / scale - platform::host::GRAPHICS_BORDER_X, sy = y / scale - platform::host::GRAPHICS_BORDER_Y;
      const bool picture = sx >= 0 && sx < 320 && sy >= 0 && sy < 200;
      const uint8_t* want = COLOURS[picture ? colour_at(sx, sy) : 0];  // the border shows DAC entry 0
      for (int k = 0; k < 3; ++k) {
        const int error = std::abs(static_cast<uint8_t>(frame[(y * width + x) * 3 + k]) -
                                   platform::host::dac_to_8bit(want[k]));
        total_error += error;
        far_off += error > 48;
      }
    }
  }
  const double mean_error = static_cast<double>(total_error) / (width * height * 3);
  EXPECT_LT(mean_error, 5.0);
  EXPECT_LT(far_off, width * height * 3 / 1000);
}

}  // namespace
