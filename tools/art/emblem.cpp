// The emblem stamped into the feedback tunnel: a round brass badge, studded, around a night-blue
// field with the kalvor's head. 224 marks the corners outside the round; inside, 224 (the
// darkest red of the cube palette) is never used, so nothing inside turns transparent.
#include <cmath>

#include "assets/images.h"
#include "tools/art/art.h"
#include "tools/art/kalvor.h"

namespace art {

Indexed make_emblem() {
  constexpr float CX = assets::EMBLEM_WIDTH / 2.0f, CY = assets::EMBLEM_HEIGHT / 2.0f;
  constexpr float RX = CX, RY = CY;
  Canvas canvas(assets::EMBLEM_WIDTH, assets::EMBLEM_HEIGHT, assets::EMBLEM_TRANSPARENT);
  const Ramp brass{{cube_entry(25, 12, 0), cube_entry(38, 25, 0), cube_entry(51, 38, 0),
                    cube_entry(63, 51, 0), cube_entry(63, 63, 12), cube_entry(63, 63, 51),
                    cube_entry(63, 63, 63)}};
  const Ramp night{{255, 244, 243, 242, 241, 240, 239}};
  // Where a point lies between the centre (0) and the rim (1) of the round.
  auto radius = [=](Point p) { return length((p.x - CX) / RX, (p.y - CY) / RY); };
  const Distance round = [=](Point p) { return ellipse(p, {CX, CY}, RX, RY); };
  canvas.fill(round, [=](Point p, float) {
    // The ring: a rounded brass band lit from the upper left, with a dark groove inside it.
    const float r = radius(p);
    const float across = (r - 0.82f) / 0.18f;  // 0 at the inner edge, 1 at the outer
    const float nx = (p.x - CX) / (RX * r), ny = (p.y - CY) / (RY * r);
    const float bulge = std::cos((across - 0.5f) * 3.1f);
    const float facing = -(nx * -0.55f + ny * -0.65f) * (across - 0.5f) * 2.0f;
    return brass.pick(0.45f + 0.35f * bulge * 0.6f + 0.45f * facing,
                      bayer(static_cast<int>(p.x), static_cast<int>(p.y)) * 0.7f);
  });
  const Distance field = [=](Point p) { return ellipse(p, {CX, CY}, RX * 0.80f, RY * 0.80f); };
  canvas.outline(canvas.fill(field, [=](Point p, float) {
    const float r = radius(p) / 0.8f;
    const float glow = 1.0f - r * r;
    return night.pick(0.15f + 0.8f * glow, bayer(static_cast<int>(p.x), static_cast<int>(p.y)));
  }), cube_entry(25, 12, 0));
  // Studs around the ring.
  for (int k = 0; k < 16; ++k) {
    const float a = static_cast<float>(k) * 3.14159265f / 8.0f + 0.196f;
    const Point at{CX + std::cos(a) * RX * 0.91f, CY + std::sin(a) * RY * 0.91f};
    const Distance stud = [=](Point p) { return circle(p, at, 2.3f); };
    canvas.outline(canvas.fill(stud, [=](Point p, float) { return brass.pick(pillow(stud, p, 2.3f, 0.9f)); }),
                   cube_entry(25, 12, 0));
  }
  // A few stars in the night behind the head.
  const Point stars[] = {{22, 40}, {30, 64}, {79, 30}, {84, 58}, {70, 78}, {26, 28}, {50, 16}};
  for (const Point& s : stars) {
    canvas.colours.at(static_cast<int>(s.x), static_cast<int>(s.y)) = cube_entry(63, 63, 63);
  }
  draw_kalvor_head(canvas, {CX, CY + 9}, 0.6f, kalvor_ramps());
  return canvas.colours;
}

}  // namespace art
