// PNG files of RGB pictures (frames, screenshots).
#pragma once

#include <string>

#include "platform/host/rgb_image.h"

namespace platform::host {

// Writes `image` as an 8-bit RGB PNG. `compression` is zlib's level: low for the thousands of
// frames of an export, default for a screenshot. Returns false (nothing half-written kept) on
// any failure.
bool write_png(const std::string& path, const RgbImage& image, int compression = 6);

}  // namespace platform::host
