// The credit captions: a role and a name, two centred lines of one-bit capitals in the cube's
// blue on its black. They are shown at double height, so the letters are set twice as wide as
// usual and come out in their proper proportions on screen.
#include <algorithm>

#include "tools/art/art.h"

namespace art {
namespace {

constexpr uint8_t INK = 204;    // blue in the colour cube
constexpr uint8_t PAPER = 255;  // black
constexpr int CAP_HEIGHT = 11;
constexpr int FIRST_TOP = 2;
constexpr int LINE_GAP = 3;
constexpr int SIDE_MARGIN = 2;

void stamp(Indexed& picture, const LineMask& line, int top) {
  const int left = (picture.width - line.coverage.width) / 2;
  const int y0 = top + CAP_HEIGHT - line.baseline;
  for (int y = 0; y < line.coverage.height; ++y) {
    for (int x = 0; x < line.coverage.width; ++x) {
      const int tx = left + x, ty = y0 + y;
      if (line.coverage.at(x, y) >= 0.5f && tx >= 0 && ty >= 0 && tx < picture.width &&
          ty < picture.height) {
        picture.at(tx, ty) = INK;
      }
    }
  }
}

}  // namespace

Indexed make_caption(const Fonts& fonts, const std::string& role, const std::string& name,
                     int width, int height) {
  const FontFace& face = fonts.caption;
  const float em_y = static_cast<float>(CAP_HEIGHT) / cap_height_ratio(face);
  float em_x = 2 * em_y;
  const int target = width - 2 * SIDE_MARGIN;
  auto widest = [&](float ex, float tracking) {
    return std::max(render_line(face, role, ex, em_y, tracking, true).coverage.width,
                    render_line(face, name, ex, em_y, tracking, true).coverage.width);
  };
  float tracking = 0;
  const int natural = widest(em_x, 0);
  if (natural > target) {
    em_x *= static_cast<float>(target) / static_cast<float>(natural);
  } else {
    // Spread the letters of the longer line to the full width; the shorter line gets the same.
    const size_t letters = std::max(role.size(), name.size());
    tracking = static_cast<float>(target - natural) / static_cast<float>(letters - 1);
    tracking = std::min(tracking, 6.0f);
  }
  while (widest(em_x, tracking) > target) em_x -= 0.25f;
  Indexed picture(width, height, PAPER);
  stamp(picture, render_line(face, role, em_x, em_y, tracking, true), FIRST_TOP);
  stamp(picture, render_line(face, name, em_x, em_y, tracking, true),
        FIRST_TOP + CAP_HEIGHT + LINE_GAP);
  return picture;
}

}  // namespace art
