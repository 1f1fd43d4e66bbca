/*
 * Writes the generator's results in two forms: C++ source text holding the pixel data, and
 * enlarged PNG pictures for viewing. write_tables emits each group as one byte array, then named
 * pointers into it, then the separate images as arrays of their own. write_preview looks every
 * index up in the palette and hands libpng one row at a time. Both throw std::runtime_error when
 * the output can't be opened.
 */
#include "tools/art/output.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace art {
namespace {

void write_bytes(std::ofstream& out, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    out << static_cast<int>(bytes[i]) << ',';
    if (i % 24 == 23) out << '\n';
  }
  out << '\n';
}

}  // namespace

void write_tables(const Tables& tables, const std::string& path) {
  std::ofstream out(path);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << "// Made by art_gen from tools/art and assets/art. Edit those, not this.\n"
         "#include \"assets/images.h\"\n#include \"assets/pictures.h\"\n\n"
         "namespace assets {\nnamespace {\n\n";
  for (size_t g = 0; g < tables.picture_groups.size(); ++g) {
    out << "const uint8_t PICTURE_GROUP_" << g << "[] = {\n";
    for (const NamedPicture& p : tables.picture_groups[g]) {
      // Width and height take one byte each, so neither side of a grouped picture may exceed 255.
      std::vector<uint8_t> bytes{static_cast<uint8_t>(p.picture.width),
                                 static_cast<uint8_t>(p.picture.height)};
      bytes.insert(bytes.end(), p.picture.pixels.begin(), p.picture.pixels.end());
      out << "// " << p.name << "\n";
      write_bytes(out, bytes);
    }
    out << "};\n\n";
  }
  out << "}  // namespace\n\n";
  // This pass must visit the pictures in the same order as the one above, since the offsets are
  // recomputed, not stored. After a picture of 80 pixels at offset 0, the next starts at 2 + 80 =
  // 82.
  for (size_t g = 0; g < tables.picture_groups.size(); ++g) {
    size_t offset = 0;
    for (const NamedPicture& p : tables.picture_groups[g]) {
      out << "const uint8_t* const " << p.name << " = PICTURE_GROUP_" << g << " + " << offset
          << ";\n";
      offset += 2 + p.picture.pixels.size();
    }
  }
  for (const NamedPicture& image : tables.images) {
    out << "\nconst std::array<uint8_t, " << image.picture.pixels.size() << "> " << image.name
        << " = {{\n";
    write_bytes(out, image.picture.pixels);
    out << "}};\n";
  }
  out << "\n}  // namespace assets\n";
  // Stream errors stick, so one test here picks up a failure recorded by the writes above.
  if (!out) throw std::runtime_error("cannot write " + path);
}

void write_preview(const Indexed& picture, const assets::Palette& palette,
                   const std::string& path) {
  const int width = picture.width * 3;
  // Adding 4 rounds up: 97 rows become 1750 / 5 = 350. The last output row, 349, then maps back to
  // source row 349 * 5 / 18 = 96, still inside the picture.
  const int height = (picture.height * 18 + 4) / 5;  // 3.6 rows a pixel
  // The deleter closes the file on normal return and when an exception is thrown.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) throw std::runtime_error("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot encode " + path);
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    const int source_y = y * 5 / 18;
    for (int x = 0; x < width; ++x) {
      const uint8_t index = picture.at(x / 3, source_y);
      // Adding 31, about half the divisor, rounds to the nearest value: 12 becomes 3091 / 63 = 49.
      for (int c = 0; c < 3; ++c) {
        // 6-bit DAC values spread over 8 bits, 63 becoming 255.
        row[size_t(x) * 3 + c] = static_cast<png_byte>((palette[3 * index + c] * 255 + 31) / 63);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

}  // namespace art
