// Lines of lettering from a scalable font, as coverage planes that the pictures then shade.
#pragma once

#include <memory>
#include <string>

#include "tools/art/raster.h"

namespace art {

class FontFace {
 public:
  explicit FontFace(const std::string& path);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  struct Handles;
  Handles& handles() const { return *handles_; }

 private:
  std::unique_ptr<Handles> handles_;
};

struct LineMask {
  Plane coverage;  // 0 outside the ink, 1 inside; trimmed to the ink's bounding box
  int baseline = 0;  // row of the coverage plane on which the letters stand
};

// One line set at em size em_x by em_y pixels, with extra tracking between letters. Grey
// rendering gives a smooth outline for shading; mono rendering gives the font's own hinted
// one-bit letters.
LineMask render_line(const FontFace& face, const std::string& text, float em_x, float em_y,
                     float tracking, bool mono);

// Height of the capital H's ink at an em of one pixel: the factor from em to cap height.
float cap_height_ratio(const FontFace& face);

}  // namespace art
