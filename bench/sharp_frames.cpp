// The exact pictures a video export gives its encoder, made again from a directory export:
// every DIR/frames/NNNNNN.png in order, scaled sharp to the video's size, as raw RGB on stdout.
// The reference against which bench/video_export.sh measures what the encoder kept; the size
// is the video's own, so that a file made by an older build at another size is measured too.
//
//   bench_sharp_frames DIR WIDTH HEIGHT
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/frame_render.h"

namespace {

namespace fs = std::filesystem;
using platform::host::RgbImage;

bool read_png(const std::string& path, RgbImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  image.resize(static_cast<int>(png.width), static_cast<int>(png.height));
  return png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int width = argc == 4 ? std::atoi(argv[2]) : 0, height = argc == 4 ? std::atoi(argv[3]) : 0;
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "usage: %s DIR WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  std::vector<fs::path> frames;
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(argv[1]) / "frames")) {
    if (e.path().extension() == ".png") frames.push_back(e.path());
  }
  std::sort(frames.begin(), frames.end());
  RgbImage frame, scaled;
  for (const fs::path& p : frames) {
    if (!read_png(p.string(), frame)) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], p.c_str());
      return 1;
    }
    platform::host::scale_sharp(frame, width, height, scaled);
    if (std::fwrite(scaled.rgb.data(), 1, scaled.rgb.size(), stdout) != scaled.rgb.size()) return 1;
  }
  return 0;
}
