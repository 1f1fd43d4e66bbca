#include "platform/host/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace platform::host {

bool write_png(const std::string& path, const RgbImage& image, int compression) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info;
  std::vector<png_bytep> rows(static_cast<size_t>(image.height));
  // libpng reports errors by longjmp; nothing with a destructor is created below this point.
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_compression_level(png, compression);
    // One filter for every row: libpng's default tries all five on each row and keeps the
    // smallest, which costs more than the compression itself. Pictures of flat colour runs
    // compress about as well with the left neighbour's difference alone.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    for (int y = 0; y < image.height; ++y) {
      rows[static_cast<size_t>(y)] = const_cast<png_bytep>(image.pixel(0, y));
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  ok = (std::fclose(file) == 0) && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace platform::host
