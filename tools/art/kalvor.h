// The kalvor, the production's mascot: a small round horned night creature with big yellow
// eyes and a sly fanged grin. Drawn by the texture logo (whole) and the emblem (its head).
#pragma once

#include "tools/art/canvas.h"
#include "tools/art/colour.h"

namespace art {

// The creature's head centred at `centre`, `scale` 1 being 84 pixels across the head; the
// horns reach 57 * scale above the centre.
void draw_kalvor_head(Canvas& canvas, Point centre, float scale, const KalvorRamps& ramps);

}  // namespace art
