/*
 * Turns text into a coverage plane through FreeType. FontFace owns the library and face handles;
 * render_line sizes that face, renders each character to a Stamp, places the stamps along a pen,
 * merges them into one plane and trims it to the ink. The size is state on the shared face, so
 * render_line sets it before loading any glyph. cap_height_ratio measures a capital H by the same
 * path.
 */
#include "tools/art/text_mask.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace art {

struct FontFace::Handles {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

FontFace::FontFace(const std::string& path) : handles_(std::make_unique<Handles>()) {
  if (FT_Init_FreeType(&handles_->library) != 0) throw std::runtime_error("cannot start FreeType");
  if (FT_New_Face(handles_->library, path.c_str(), 0, &handles_->face) != 0) {
    // The destructor does not run when the constructor throws, so the library is released here.
    FT_Done_FreeType(handles_->library);
    throw std::runtime_error("cannot open font " + path);
  }
}

FontFace::~FontFace() {
  // The face belongs to the library, so it is released first.
  FT_Done_Face(handles_->face);
  FT_Done_FreeType(handles_->library);
}

namespace {

struct Stamp {
  int left, top, width, height;
  std::vector<float> values;
};

Stamp glyph_stamp(FT_Face face, char c, bool mono) {
  const FT_Int32 flags = mono ? (FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)
                              : (FT_LOAD_RENDER | FT_LOAD_NO_HINTING);
  if (FT_Load_Char(face, static_cast<FT_ULong>(static_cast<unsigned char>(c)), flags) != 0) {
    throw std::runtime_error(std::string("font has no glyph for ") + c);
  }
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  // The pixels are copied out because the face has a single glyph slot, which the next load
  // overwrites.
  Stamp stamp{face->glyph->bitmap_left, face->glyph->bitmap_top, static_cast<int>(bitmap.width),
              static_cast<int>(bitmap.rows), {}};
  stamp.values.resize(size_t(stamp.width) * stamp.height);
  for (int y = 0; y < stamp.height; ++y) {
    const unsigned char* row = bitmap.buffer + y * bitmap.pitch;
    for (int x = 0; x < stamp.width; ++x) {
      // One-bit rows pack eight pixels to a byte, leftmost in the high bit: x = 10 reads byte 1
      // shifted right by 5.
      const float v = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                          ? static_cast<float>((row[x >> 3] >> (7 - (x & 7))) & 1)
                          : static_cast<float>(row[x]) / 255.0f;
      stamp.values[size_t(y) * stamp.width + x] = v;
    }
  }
  return stamp;
}

}  // namespace

LineMask render_line(const FontFace& font, const std::string& text, float em_x, float em_y,
                     float tracking, bool mono) {
  FT_Face face = font.handles().face;
  // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: 45.5 pixels become 2912.
  FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(em_x * 64)),
                   static_cast<FT_F26Dot6>(std::lround(em_y * 64)), 72, 72);
  struct Placed {
    Stamp stamp;
    int x;
  };
  std::vector<Placed> placed;
  float pen = 0;
  int min_x = INT_MAX, max_x = INT_MIN, min_y = INT_MAX, max_y = INT_MIN;
  for (char c : text) {
    Stamp stamp = glyph_stamp(face, c, mono);
    const int x = static_cast<int>(std::lround(pen)) + stamp.left;
    // A blank such as a space has no bitmap to widen the bounds, but still advances the pen below.
    if (stamp.width > 0 && stamp.height > 0) {
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x + stamp.width);
      // The stamp's top counts upwards from the baseline while rows count downwards, hence the
      // minus.
      min_y = std::min(min_y, -stamp.top);
      max_y = std::max(max_y, -stamp.top + stamp.height);
    }
    // The pen keeps its fraction and is rounded only for placing, so rounding errors do not add up
    // along the line.
    pen += static_cast<float>(face->glyph->advance.x) / 64.0f + tracking;
    placed.push_back({std::move(stamp), x});
  }
  LineMask line{Plane(max_x - min_x, max_y - min_y), -min_y};
  for (const Placed& p : placed) {
    for (int y = 0; y < p.stamp.height; ++y) {
      for (int x = 0; x < p.stamp.width; ++x) {
        float& target = line.coverage.at(p.x - min_x + x, -p.stamp.top - min_y + y);
        // Where stamps overlap the stronger coverage wins, which keeps the sum from passing 1.
        target = std::max(target, p.stamp.values[size_t(y) * p.stamp.width + x]);
      }
    }
  }
  // Trim rows and columns without ink, so that the plane is the ink's bounding box.
  const Plane& c = line.coverage;
  int left = c.width, right = -1, top = c.height, bottom = -1;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      if (c.at(x, y) > 0.01f) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  }
  Plane trimmed(right - left + 1, bottom - top + 1);
  for (int y = 0; y < trimmed.height; ++y) {
    for (int x = 0; x < trimmed.width; ++x) trimmed.at(x, y) = c.at(left + x, top + y);
  }
  // Rows trimmed from the top move the baseline up by as many.
  return {std::move(trimmed), line.baseline - top};
}

float cap_height_ratio(const FontFace& font) {
  // Ink height is a whole number of rows, so a large em keeps the rounding small: one row is
  // 0.0025 of the em.
  const float em = 400.0f;
  const LineMask h = render_line(font, "H", em, em, 0, false);
  return static_cast<float>(h.coverage.height) / em;
}

}  // namespace art
