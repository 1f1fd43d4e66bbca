// The credit captions: a role and a name, two centred lines of one-bit capitals in the cube's
// blue on its black. They are shown at double height, so the letters are set twice as wide as
// usual and come out in their proper proportions on screen.
#include <algorithm>
#include <vector>

#include "tools/art/art.h"

namespace art {
namespace {

constexpr uint8_t INK = 204;    // blue in the colour cube
constexpr uint8_t PAPER = 255;  // black
constexpr int CAP_HEIGHT = 11;
constexpr int FIRST_TOP = 2;
constexpr int LINE_GAP = 3;
constexpr int SIDE_MARGIN = 2;

// Each ink pixel also inks the pixel to its right: the hinted strokes grow a column heavier,
// which the double height of the captions needs to hold its own against the rotozoom.
constexpr int BOLD = 1;

void stamp(Indexed& picture, const LineMask& line, int top) {
  const int left = (picture.width - line.coverage.width - BOLD) / 2;
  const int y0 = top + CAP_HEIGHT - line.baseline;
  for (int y = 0; y < line.coverage.height; ++y) {
    for (int x = 0; x < line.coverage.width; ++x) {
      const int tx = left + x, ty = y0 + y;
      if (line.coverage.at(x, y) >= 0.5f && tx >= 0 && ty >= 0 && tx < picture.width &&
          ty < picture.height) {
        for (int b = 0; b <= BOLD && tx + b < picture.width; ++b) picture.at(tx + b, ty) = INK;
      }
    }
  }
}

}  // namespace

std::vector<Indexed> make_captions(const Fonts& fonts, const std::vector<Caption>& captions) {
  const FontFace& face = fonts.caption;
  const float em_y = static_cast<float>(CAP_HEIGHT) / cap_height_ratio(face);
  auto widest = [&](const Caption& c, float em_x, float tracking) {
    return BOLD + std::max(render_line(face, c.role, em_x, em_y, tracking, true).coverage.width,
                           render_line(face, c.name, em_x, em_y, tracking, true).coverage.width);
  };
  // One letter width for all captions: the widest that lets every caption fit its picture.
  float em_x = 2 * em_y;
  for (const Caption& c : captions) {
    const int natural = widest(c, 2 * em_y, 0);
    em_x = std::min(em_x, 2 * em_y * static_cast<float>(c.width - 2 * SIDE_MARGIN) /
                              static_cast<float>(natural));
  }
  std::vector<Indexed> pictures;
  for (const Caption& c : captions) {
    const int target = c.width - 2 * SIDE_MARGIN;
    while (widest(c, em_x, 0) > target) em_x -= 0.05f;
    // What room is left is spread between the letters, the same in both lines.
    const size_t letters = std::max(c.role.size(), c.name.size());
    float tracking = std::min(6.0f, static_cast<float>(target - widest(c, em_x, 0)) /
                                        static_cast<float>(letters - 1));
    while (tracking > 0 && widest(c, em_x, tracking) > target) tracking -= 0.25f;
    Indexed picture(c.width, c.height, PAPER);
    stamp(picture, render_line(face, c.role, em_x, em_y, tracking, true), FIRST_TOP);
    stamp(picture, render_line(face, c.name, em_x, em_y, tracking, true),
          FIRST_TOP + CAP_HEIGHT + LINE_GAP);
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

}  // namespace art
