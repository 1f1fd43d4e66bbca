// Letter outlines read from a font file through FreeType, as finely sampled closed polylines in
// font units (x to the right, z up), with the points where the outline turns sharply marked as
// corners: the resampling keeps those and spends its other points along the curves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/objects/geometry.h"

namespace objects {

struct OutlineContour {
  std::vector<PointF> points;  // closed: the last point joins the first
  std::vector<bool> corner;    // one flag per point
};

struct GlyphOutline {
  std::vector<OutlineContour> contours;
};

class FontFile {
 public:
  explicit FontFile(const std::string& path);
  ~FontFile();
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;

  // The outline of one character, thickened (or, with negative values, thinned) by the given
  // amounts in font units across vertical and horizontal strokes respectively.
  GlyphOutline glyph(char ch, double widen_x, double widen_z) const;
  double units_per_em() const;

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
};

}  // namespace objects
