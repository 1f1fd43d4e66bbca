// Puts a fixed number of integer points on a word's outlines: every corner is kept, and the other
// points go along the curves where they bend most (spacing by the square root of the curvature,
// which keeps the largest gap between the curve and its chords the same everywhere), with a little
// weight on length so that long straight sides are split too.
#pragma once

#include <vector>

#include "tools/objects/geometry.h"
#include "tools/objects/glyph_outline.h"

namespace objects {

struct ResampleSettings {
  double length_weight = 0.08;  // measure per unit of length added to the curvature measure
  double min_spacing = 2.5;     // no two neighbouring points closer than this
};

// Resamples the contours (already in the object's coordinates) to exactly `total` points.
// Throws when the corners alone exceed the budget or the spacing leaves no room.
std::vector<std::vector<PointF>> resample(const std::vector<OutlineContour>& contours, int total,
                                          const ResampleSettings& settings);

}  // namespace objects
