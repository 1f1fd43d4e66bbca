/*
 * Paints the head from back to front: horns, then skull and ears, eyes, and the grin with its
 * fangs and tongue. Each part is a distance function, negative inside, written in head units and
 * converted to canvas pixels, paired with a function that picks a ramp entry for each point. The
 * order matters, since later parts are laid over earlier ones.
 */
#include "tools/art/kalvor.h"

namespace art {

void draw_kalvor_head(Canvas& canvas, Point centre, float scale, const KalvorRamps& ramps) {
  // Shape coordinates are in head units around the centre; pixels map to them here.
  auto local = [=](Point p) { return Point{(p.x - centre.x) / scale, (p.y - centre.y) / scale}; };
  // Multiplying by scale turns the result back into pixels: at scale 0.66, 10 units become 6.6
  // pixels. That is why depths given to pillow below are multiplied by scale too.
  auto shape = [=](auto f) {
    return [=](Point p) { return f(local(p)) * scale; };
  };
  auto mirrored = [](Point p) { return Point{-p.x, p.y}; };
  const uint8_t ink = ramps.outline_fur.darkest();

  // Horns: curved, tapering, ridged: they sweep out and up and turn in at the tips.
  const std::vector<Point> horn = curve({-18, -26}, {-56, -30}, {-38, -57});
  // One curve serves both horns. For side 1 the point is mirrored instead, in the colour function
  // as well as the shape, so that the ridges match.
  for (int side = 0; side < 2; ++side) {
    const Distance d = shape([=](Point q) {
      if (side == 1) q = mirrored(q);
      return tube(q, horn, 8.5f, 1.2f);
    });
    const int id = canvas.fill(d, [=](Point p, float) {
      Point q = local(p);
      if (side == 1) q = mirrored(q);
      float along = 0;
      // Called only for `along`; the returned distance is dropped.
      segment(q, horn.front(), horn.back(), &along);
      const float ridge = 0.12f * std::sin(along * 28.0f);
      return ramps.horn.pick(pillow(d, p, 4.0f * scale, 0.7f) * 0.9f + ridge);
    });
    canvas.outline(id, cube_entry(12, 0, 0));
  }

  // The round head with two pointed ears that stick out sideways below the horns.
  const std::vector<Point> ear = curve({-34, -2}, {-46, -4}, {-55, -14});
  const Distance head = shape([=](Point q) {
    const float d = ellipse(q, {0, 0}, 42, 36);
    const float ears = std::min(tube(q, ear, 7.0f, 0.8f), tube(mirrored(q), ear, 7.0f, 0.8f));
    return smooth_union(d, ears, 4);
  });
  canvas.outline(canvas.fill(head, [=](Point p, float) {
    const Point q = local(p);
    const float fuzz = 0.06f * std::sin(q.x * 1.7f + q.y * 0.9f) * std::sin(q.y * 1.3f);
    return ramps.fur.pick(pillow(head, p, 22.0f * scale, 0.35f) * 0.95f + fuzz);
  }), ink);

  // Eyes: glowing yellow under heavy lids that slant down to the nose: a sly look.
  for (int side = 0; side < 2; ++side) {
    const float sx = side == 0 ? -1.0f : 1.0f;
    const Point eye{15 * sx, -5};
    // Multiplying by sx makes x grow outwards on both sides. With y pointing down, the line lies
    // at -7.5 near the nose (4 units out) and rises to -14.1 at 26 units, which gives the slant.
    auto lid_line = [=](Point q) { return -7.5f - (q.x * sx - 4) * 0.3f; };
    const Distance white = shape([=](Point q) { return ellipse(q, eye, 11, 12); });
    canvas.outline(canvas.fill(white, [=](Point, float d) {
      // d is in pixels, so the 11 units are scaled. The ramp position goes from 0.2 at the rim to
      // 0.95 at a depth of 11 units.
      const float glow = 1.0f - std::clamp(-d / (11 * scale), 0.0f, 1.0f);
      return ramps.eye.pick(0.95f - 0.75f * glow);
    }), ink);
    // The shift of 3 is not multiplied by sx, so both pupils look the same way.
    const Distance pupil = shape([=](Point q) { return ellipse(q, {eye.x + 3, eye.y + 2}, 2.6f, 8.0f); });
    canvas.fill(pupil, [=](Point, float) { return ink; });
    const Distance glint = shape([=](Point q) { return circle(q, {eye.x - 4.5f, eye.y - 4}, 2.2f); });
    canvas.fill(glint, [=](Point, float) { return ramps.eye.lightest(); });
    const Distance lid = shape([=](Point q) {
      return std::max(ellipse(q, eye, 12.5f, 13.5f), q.y - lid_line(q));
    });
    canvas.outline(canvas.fill(lid, [=](Point p, float) {
      return ramps.fur.pick(pillow(lid, p, 3.0f * scale, 0.2f) * 0.55f);
    }), ink);
  }

  // The grin: corners pulled up, a dark red mouth, two fangs and the tip of a tongue.
  auto top_lip = [](float u) { return 7.0f + 5.0f * (1 - u * u); };
  // Both lips meet at 7 in the corners (u = ±1); in the middle they lie at 12 and 20. The max
  // keeps a negative base out of pow.
  auto bottom_lip = [](float u) { return 7.0f + 13.0f * std::pow(std::max(0.0f, 1 - u * u), 0.7f); };
  auto mouth_shape = [=](Point q) {
    const float u = q.x / 25.0f;
    // Past the corners the top lip curve lies above the bottom one, which would open the mouth
    // again, so those points count as outside.
    if (std::abs(u) >= 1) return 1.0f;
    return std::max(top_lip(u) - q.y, q.y - bottom_lip(u));
  };
  const Distance mouth = shape(mouth_shape);
  canvas.outline(canvas.fill(mouth, [=](Point p, float) {
    const Point q = local(p);
    const float u = q.x / 25.0f;
    // The divisor is held at 1 or more because the lips close up towards the corners.
    const float depth = (q.y - top_lip(u)) / std::max(1.0f, bottom_lip(u) - top_lip(u));
    return ramps.mouth.pick(0.15f + 0.6f * depth);
  }), ink);
  for (int side = 0; side < 2; ++side) {
    const float sx = side == 0 ? -1.0f : 1.0f;
    const Distance fang = shape([=](Point q) {
      const float x = q.x * sx - 11.0f;  // across the fang
      // The fang hangs from the lip's height at its own centre line, about 11.03, and narrows to a
      // point 7.5 units below.
      const float y = q.y - top_lip((11.0f * sx) / 25.0f);
      return std::max({std::abs(x) - 2.6f * (1 - y / 7.5f), -y + 0.4f, y - 7.5f});
    });
    canvas.fill(fang, [=](Point p, float) {
      const Point q = local(p);
      return ramps.tooth.pick(0.95f - 0.2f * (q.x * sx - 11.0f + 2));
    });
  }
  const Distance tongue = shape([=](Point q) {
    // Adding 0.8 shrinks the mouth shape, leaving a dark margin between tongue and lips.
    return std::max(ellipse(q, {3, 20}, 8, 5), mouth_shape(q) + 0.8f);
  });
  canvas.fill(tongue, [=](Point p, float) { return ramps.mouth.pick(pillow(tongue, p, 3 * scale, 0.6f)); });
}

}  // namespace art
