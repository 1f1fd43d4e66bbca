// A flat word: letters from a font set side by side, scaled to fill the object's exact x and z
// ranges, outlined with an exact number of integer points and triangulated, with the interior
// points that bring the face count to its stated value.
#pragma once

#include <string>
#include <vector>

#include "tools/objects/resample.h"
#include "tools/objects/triangulate.h"

namespace objects {

struct Letter {
  char ch = ' ';
  std::string font_path;  // another face for this letter alone (empty: the word's)
};

struct WordDesign {
  std::string name;
  std::string font_path;
  std::vector<Letter> letters;
  double gap = 0.06;      // nearest horizontal approach of neighbouring letters, in ems
  double widen_x = 0.0;   // thickening of vertical strokes, in ems (negative thins)
  double widen_z = 0.0;   // thickening of horizontal strokes, in ems (negative thins)
  int x_min = 0, x_max = 0, z_min = 0, z_max = 0;
  int vertices = 0, faces = 0;
  ResampleSettings sampling;
};

struct WordReport {
  int outer_contours = 0;
  int holes = 0;
  int interior_points = 0;
  double height_stretch = 0;  // how much taller than the font's own proportions, on a 4:3 screen
  double worst_quality = 0;
  int slivers = 0;            // triangles of quality below 0.1
};

RegionMesh build_word(const WordDesign& design, WordReport& report);

}  // namespace objects
