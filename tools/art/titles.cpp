// The title question: tall letters, alternately capital and small, in the grey ramp on black.
// The letters are set large, lit as a bevelled relief with a brushed-chrome band of light across
// them, and brought down to size so that their edges fade through the greys.
#include <cmath>
#include <vector>

#include "assets/palettes.h"
#include "tools/art/art.h"
#include "tools/art/colour.h"
#include "tools/art/relief.h"
#include "tools/art/shapes.h"

namespace art {
namespace {

constexpr int SUPERSAMPLE = 8;
constexpr int CAP_HEIGHT = 45;   // rows of a capital: the same on both lines and the question mark
constexpr int TOP_MARGIN = 2;
constexpr int SIDE_MARGIN = 1;
constexpr int LETTER_GAP = 4;  // extra columns between letters

// The greys of the title palette, black first: 0, then 28 (darkest) up to 11 (brightest).
std::vector<uint8_t> title_greys() {
  std::vector<uint8_t> greys{0};
  for (int i = 28; i >= 11; --i) greys.push_back(static_cast<uint8_t>(i));
  return greys;
}

// Brightness of the chrome at a height within the capitals (0 top, 1 baseline): a bright sky
// fading down to a dark horizon, a sharp bright rim below it, then a darker ground.
float chrome(float v) {
  if (v < 0.5f) return 1.0f - 0.7f * v / 0.5f;
  if (v < 0.56f) return 1.05f;
  return 0.9f - 0.4f * std::min(1.0f, (v - 0.56f) / 0.5f);
}

Indexed paint(const Plane& mask, int width, int height, float cap_top, float cap_rows) {
  const int s = SUPERSAMPLE;
  const Plane relief = blur(mask, s + s / 2);
  Plane light(mask.width, mask.height);
  for (int y = 0; y < mask.height; ++y) {
    const float v = (static_cast<float>(y) / s - cap_top) / cap_rows;
    for (int x = 0; x < mask.width; ++x) {
      const float m = mask.at(x, y);
      if (m <= 0) continue;
      const Lighting l = light_relief(relief, x, y, 3.0f * s);
      const float base = chrome(v) * (0.2f + 0.95f * l.value);
      light.at(x, y) = m * std::min(1.0f, base + 0.8f * l.specular);
    }
  }
  const Plane small = downsample(light, s);
  const assets::Palette& palette = assets::PALETTE_TITLES;
  const std::vector<uint8_t> greys = title_greys();
  Indexed picture(width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float level = small.at(x, y) * 36.0f;
      picture.at(x, y) = level < 1.2f ? uint8_t{0} : nearest(palette, greys, {level, level, level});
    }
  }
  return picture;
}

// The line's letters, stretched to fill the width between the margins, with the capitals'
// tops at the top margin.
Indexed set_line(const FontFace& face, const std::string& text, int width, int height,
                 int cap_height) {
  const int s = SUPERSAMPLE;
  const float em_y = static_cast<float>(cap_height * s) / cap_height_ratio(face);
  const float target = static_cast<float>((width - 2 * SIDE_MARGIN) * s);
  // Narrow letters with air between them: the tracking is fixed, the letters' width fills the
  // rest (the line's width grows linearly with the em width at a fixed tracking).
  const float tracking = static_cast<float>(LETTER_GAP * s);
  const float gaps = tracking * static_cast<float>(text.size() - 1);
  LineMask line = render_line(face, text, em_y, em_y, tracking, false);
  const float per_em = (static_cast<float>(line.coverage.width) - gaps) / em_y;
  line = render_line(face, text, (target - gaps) / per_em, em_y, tracking, false);
  Plane mask(width * s, height * s);
  const int left = (mask.width - line.coverage.width) / 2;
  const int baseline = (TOP_MARGIN + cap_height) * s;
  for (int y = 0; y < line.coverage.height; ++y) {
    for (int x = 0; x < line.coverage.width; ++x) {
      const int tx = left + x, ty = baseline - line.baseline + y;
      if (tx >= 0 && ty >= 0 && tx < mask.width && ty < mask.height) {
        mask.at(tx, ty) = line.coverage.at(x, y);
      }
    }
  }
  return paint(mask, width, height, static_cast<float>(TOP_MARGIN),
               static_cast<float>(cap_height));
}

}  // namespace

Indexed make_title_line(const Fonts& fonts, const std::string& text, int width, int height) {
  return set_line(fonts.sans_condensed, text, width, height, CAP_HEIGHT);
}

Indexed make_question(const Fonts&) {
  // Drawn rather than set: squeezed into 12 columns a font's question mark would get a dot four
  // times as tall as wide. A hooked stroke and a square dot, in the lettering's stroke width.
  const int s = SUPERSAMPLE;
  constexpr int WIDTH = 12, HEIGHT = 47;
  const float stroke = 2.4f;
  std::vector<Point> hook;
  for (int i = 0; i <= 40; ++i) {
    const float a = 3.4f - 4.1f * static_cast<float>(i) / 40.0f;  // from the left, over the top
    hook.push_back({6.0f + 3.4f * std::cos(a), 10.5f - 8.0f * std::sin(a)});
  }
  const std::vector<Point> neck = curve(hook.back(), {5.6f, 24.0f}, {5.8f, 33.0f});
  hook.insert(hook.end(), neck.begin() + 1, neck.end());
  Plane mask(WIDTH * s, HEIGHT * s);
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      const Point p{(static_cast<float>(x) + 0.5f) / s, (static_cast<float>(y) + 0.5f) / s};
      const float d = std::min(tube(p, hook, stroke, stroke),
                               rounded_box(p, {5.8f, 42.5f}, 2.6f, 3.4f, 0.8f));
      mask.at(x, y) = coverage(d * s);
    }
  }
  return paint(mask, WIDTH, HEIGHT, static_cast<float>(TOP_MARGIN),
               static_cast<float>(CAP_HEIGHT));
}

}  // namespace art
