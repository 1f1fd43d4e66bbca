// The rotozoom texture: the kalvor between two steel canisters, holding on to them, over the
// makers' name in bevelled blue capitals. All in the cube palette; 255 (black) around it.
#include <cmath>
#include <cstdint>

#include "assets/palettes.h"
#include "tools/art/art.h"
#include "tools/art/kalvor.h"
#include "tools/art/relief.h"

namespace art {
namespace {

constexpr uint8_t BLACK = 255;
constexpr float CENTRE_X = 117.0f;

void draw_canister(Canvas& canvas, float cx) {
  const Ramp steel = entry_list({254, 252, 250, 249, 248, 247, 246, 245, cube_entry(63, 63, 63)});
  const Ramp paint{{222, 221, 220, 219, 218, 217, 216, 215, cube_entry(63, 25, 25), cube_entry(63, 51, 51)}};
  const Ramp brass{{cube_entry(25, 12, 0), cube_entry(38, 25, 0), cube_entry(51, 38, 0),
                    cube_entry(63, 51, 12), cube_entry(63, 63, 38), cube_entry(63, 63, 63)}};
  const uint8_t ink = 254;
  constexpr float HALF_W = 18, TOP = 44, BOTTOM = 116;
  // Valve: a stem and a red hand-wheel on top.
  const Distance stem = [=](Point p) { return rounded_box(p, {cx, 36}, 5, 6, 1.5f); };
  canvas.outline(canvas.fill(stem, [=](Point p, float) {
    return brass.pick(cylinder((p.x - cx) / 5) * 0.9f);
  }), cube_entry(12, 0, 0));
  const Distance wheel = [=](Point p) { return ellipse(p, {cx, 30}, 10, 3.2f); };
  canvas.outline(canvas.fill(wheel, [=](Point p, float) {
    return paint.pick(cylinder((p.x - cx) / 10) * 0.85f);
  }), 223);
  // The body: turned steel with a painted band, two grooves and a rolled foot ring.
  const Distance body = [=](Point p) {
    return std::min(rounded_box(p, {cx, (TOP + BOTTOM) / 2}, HALF_W, (BOTTOM - TOP) / 2, 7),
                    ellipse(p, {cx, TOP + 2}, HALF_W - 3, 5));
  };
  canvas.outline(canvas.fill(body, [=](Point p, float) {
    const float t = (p.x - cx) / HALF_W;
    const float light = cylinder(t);
    const float shoulder = std::clamp((p.y - TOP) / 10.0f, 0.0f, 1.0f);
    if (p.y > 62 && p.y < 80) return paint.pick(light * 0.95f - 0.05f, bayer(int(p.x), int(p.y)) * 0.6f);
    if (std::abs(p.y - 58) < 1 || std::abs(p.y - 98) < 1) return steel.pick(light * 0.35f);
    if (p.y > 108) return steel.pick(light * 0.7f);
    return steel.pick(light * (0.55f + 0.45f * shoulder), bayer(int(p.x), int(p.y)) * 0.5f);
  }), ink);
  // A rivet row on the band.
  for (int k = -1; k <= 1; ++k) {
    const float rx = cx + static_cast<float>(k) * 9.0f;
    const Distance rivet = [=](Point p) { return circle(p, {rx, 71}, 1.6f); };
    canvas.fill(rivet, [=](Point p, float) { return paint.pick(pillow(rivet, p, 1.6f, 0.9f)); });
  }
}

void draw_limbs(Canvas& canvas, const KalvorRamps& ramps, bool front) {
  const uint8_t ink = ramps.outline_fur.darkest();
  for (int side = 0; side < 2; ++side) {
    const float sx = side == 0 ? -1.0f : 1.0f;
    auto at = [=](float x, float y) { return Point{CENTRE_X + sx * x, y}; };
    if (!front) {
      // Feet, tucked under the round body.
      const Distance foot = [=](Point p) { return ellipse(p, at(20, 114), 11, 5.5f); };
      canvas.outline(canvas.fill(foot, [=](Point p, float) {
        return ramps.fur.pick(pillow(foot, p, 4.0f, 0.3f) * 0.8f);
      }), ink);
      continue;
    }
    // Arms reaching out to the canisters, paws with claws gripping their bands.
    const std::vector<Point> arm = curve(at(34, 92), at(48, 100), at(58, 84));
    const Distance limb = [=](Point p) {
      return smooth_union(tube(p, arm, 5.5f, 4.0f), circle(p, at(60, 80), 6.0f), 3.0f);
    };
    canvas.outline(canvas.fill(limb, [=](Point p, float) {
      return ramps.fur.pick(pillow(limb, p, 4.0f, 0.4f));
    }), ink);
    for (int c = 0; c < 3; ++c) {
      const Point tip = at(63.0f + 1.5f * static_cast<float>(c), 74.0f + 3.5f * static_cast<float>(c));
      const Distance claw = [=](Point p) { return circle(p, tip, 1.4f); };
      canvas.fill(claw, [=](Point, float) { return ramps.horn.pick(0.9f); });
    }
  }
}

void draw_name(Canvas& canvas, const FontFace& face) {
  constexpr int S = 6;  // supersampling of the lettering
  constexpr int TOP = 124, CAP = 33, LEFT = 10, WIDTH = 212;
  const float em = static_cast<float>(CAP * S) / cap_height_ratio(face);
  LineMask line = render_line(face, "KRYLO", em, em, 0, false);
  line = render_line(face, "KRYLO", em * static_cast<float>(WIDTH * S) / static_cast<float>(line.coverage.width),
                     em, 2.0f * S, false);
  Plane mask(256 * S, 40 * S);  // rows TOP - 1 ... TOP + 38
  const int x0 = (LEFT + WIDTH / 2) * S - line.coverage.width / 2;
  for (int y = 0; y < line.coverage.height; ++y) {
    for (int x = 0; x < line.coverage.width; ++x) {
      const int tx = x0 + x, ty = S + y;
      if (tx >= 0 && tx < mask.width && ty < mask.height) mask.at(tx, ty) = line.coverage.at(x, y);
    }
  }
  const Plane relief = blur(mask, S * 2);
  Plane light(mask.width, mask.height);
  for (int y = 0; y < mask.height; ++y) {
    const float v = static_cast<float>(y - S) / static_cast<float>(CAP * S);  // 0 top, 1 baseline
    for (int x = 0; x < mask.width; ++x) {
      if (mask.at(x, y) <= 0) continue;
      const Lighting l = light_relief(relief, x, y, 2.5f * S);
      const float sky = v < 0.5f ? 1.0f - 0.6f * v : 0.55f + 0.4f * (v - 0.5f);
      light.at(x, y) = std::min(1.2f, sky * (0.3f + 0.8f * l.value) + 0.7f * l.specular);
    }
  }
  const Plane small_light = downsample(light, S);
  const Plane small_mask = downsample(mask, S);
  const Ramp blue{{244, 243, 242, 241, 240, 239, 238, 237, 236, 235, cube_entry(25, 51, 63),
                   cube_entry(51, 63, 63), cube_entry(63, 63, 63)}};
  const uint8_t shadow = cube_entry(25, 0, 38);
  const int top = TOP - 1;
  // A hard drop shadow first, down and right; then the letters over it.
  for (int y = 0; y < small_mask.height; ++y) {
    for (int x = 0; x < small_mask.width; ++x) {
      if (small_mask.at(x, y) >= 0.5f && x + 3 < 256 && top + y + 3 <= 160) {
        canvas.colours.at(x + 3, top + y + 3) = shadow;
      }
    }
  }
  for (int y = 0; y < small_mask.height; ++y) {
    for (int x = 0; x < small_mask.width; ++x) {
      const float m = small_mask.at(x, y);
      if (m < 0.5f) {
        if (m > 0.05f) canvas.colours.at(x, top + y) = BLACK;  // a dark rim against the shadow
        continue;
      }
      const float b = small_light.at(x, y) / m;
      canvas.colours.at(x, top + y) = blue.pick(b, bayer(x, y) * 0.5f);
    }
  }
}

// The night behind the creature: a crescent moon and a scatter of stars, placed by a fixed
// sequence so that the texture is the same on every build.
void draw_night(Canvas& canvas) {
  const Ramp moon{{cube_entry(38, 38, 12), cube_entry(51, 51, 25), cube_entry(63, 63, 38),
                   cube_entry(63, 63, 51), cube_entry(63, 63, 63)}};
  const Distance crescent = [](Point p) {
    return std::max(circle(p, {214, 34}, 10), -circle(p, {219, 30}, 8.5f));
  };
  canvas.fill(crescent, [&](Point p, float d) {
    return moon.pick(0.35f + 0.65f * std::clamp(-d / 3.0f, 0.0f, 1.0f) + 0.1f * bayer(int(p.x), int(p.y)));
  });
  uint32_t seed = 0x4B52594Cu;
  auto next = [&seed](int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  const uint8_t white = cube_entry(63, 63, 63), pale = cube_entry(38, 51, 63),
                dim = cube_entry(12, 25, 51);
  for (int k = 0; k < 46; ++k) {
    const int x = 5 + next(225), y = 23 + next(94), kind = next(6);
    canvas.colours.at(x, y) = kind == 0 ? white : kind < 3 ? pale : dim;
    if (kind == 0) {
      // A bright one twinkles with four short arms.
      canvas.colours.at(x - 1, y) = canvas.colours.at(x + 1, y) = dim;
      canvas.colours.at(x, y - 1) = canvas.colours.at(x, y + 1) = dim;
    }
  }
}

}  // namespace

Indexed make_texture_logo(const Fonts& fonts) {
  Canvas canvas(256, 256, BLACK);
  const KalvorRamps ramps = kalvor_ramps();
  draw_night(canvas);
  draw_canister(canvas, 42);
  draw_canister(canvas, 2 * CENTRE_X - 42);
  draw_limbs(canvas, ramps, false);
  draw_kalvor_head(canvas, {CENTRE_X, 80}, 1.0f, ramps);
  draw_limbs(canvas, ramps, true);
  draw_name(canvas, fonts.sans_bold);
  return canvas.colours;
}

}  // namespace art
