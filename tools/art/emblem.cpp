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
    // The ring: a rounded brass band (a torus seen from the front) lit from the upper left.
    const float r = radius(p);
    const float across = std::clamp((r - 0.8f) / 0.2f, 0.0f, 1.0f);  // 0 inner edge, 1 outer
    const float dx = (p.x - CX) / (RX * r), dy = (p.y - CY) / (RY * r);
    const float outward = (across - 0.5f) * 1.8f;
    const float facing = std::sqrt(std::max(0.0f, 1 - outward * outward));
    const float nx = outward * dx, ny = outward * dy, nz = facing;
    const float diffuse = std::max(0.0f, nx * -0.5f + ny * -0.6f + nz * 0.62f);
    const float half_n = std::sqrt(0.25f + 0.36f + 1.62f * 1.62f);
    const float shine = std::pow(std::max(0.0f, (nx * -0.5f + ny * -0.6f + nz * 1.62f) / half_n), 16.0f);
    return brass.pick(0.05f + 0.8f * diffuse + 0.5f * shine,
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
  draw_kalvor_head(canvas, {CX, CY + 10}, 0.66f, kalvor_ramps());
  return canvas.colours;
}

}  // namespace art
