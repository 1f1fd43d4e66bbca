// The portrait of the greetings scene: a spiky-haired face with a wide toothy grin, lit warm
// from the upper left with a cold rim light from the right, on a night-blue ground. Drawn at
// double size, so each pixel here is a 2 x 2 block on screen.
//
// The face is a height field (an egg-shaped dome with bumps for brow, nose, cheeks and chin and
// grooves for the eye sockets and the grin's folds); its slopes pick the skin ramp's shade.
#include <cmath>

#include "assets/palettes.h"
#include "tools/art/art.h"
#include "tools/art/canvas.h"
#include "tools/art/colour.h"

namespace art {
namespace {

constexpr int WIDTH = 97, HEIGHT = 100;
constexpr float CX = 48.5f;
constexpr float RIGHT_FADE_WIDTH = 24.0f;
constexpr uint8_t BLACK = 0, WHITE = 255;

float bump(Point p, Point centre, float rx, float ry, float height) {
  const float dx = (p.x - centre.x) / rx, dy = (p.y - centre.y) / ry;
  return height * std::exp(-(dx * dx + dy * dy));
}

float face_outline(Point p) {
  const float skull = ellipse(p, {CX, 45}, 27, 31);
  const float jaw = ellipse(p, {CX, 62}, 20.5f, 21);
  return smooth_union(skull, jaw, 6);
}

// Mouth geometry: u runs -1 to 1 from corner to corner.
constexpr float MOUTH_Y = 64.5f, MOUTH_HALF = 20.5f;
float mouth_u(Point p) { return (p.x - CX) / MOUTH_HALF; }
float upper_lip(float u) { return MOUTH_Y + 3.5f * (1 - u * u); }
float lower_lip(float u) { return MOUTH_Y + 11.5f * std::pow(std::max(0.0f, 1 - u * u), 0.75f); }

float height_at(Point p) {
  const float d = face_outline(p);
  const float inside = std::clamp(-d / 12.0f, 0.0f, 1.0f);
  float h = std::sqrt(1 - (1 - inside) * (1 - inside)) * 10.0f;
  h += bump(p, {CX, 52}, 2.6f, 9, 5.5f);            // nose bridge and tip
  h += bump(p, {CX, 58.5f}, 4.2f, 2.6f, 3.0f);
  h += bump(p, {CX - 15, 60}, 7, 5, 3.2f);          // cheeks pushed up by the grin
  h += bump(p, {CX + 15, 60}, 7, 5, 3.2f);
  h += bump(p, {CX, 37}, 18, 3.5f, 1.8f);           // brow ridge
  h += bump(p, {CX, 83}, 8, 4, 2.0f);               // chin
  h -= bump(p, {CX - 11, 44}, 7, 4, 2.8f);          // eye sockets
  h -= bump(p, {CX + 11, 44}, 7, 4, 2.8f);
  // The folds that run from the nose wings round the mouth corners.
  for (int side = -1; side <= 1; side += 2) {
    const float sx = static_cast<float>(side);
    const std::vector<Point> fold = curve({CX + sx * 8, 57}, {CX + sx * 18, 58}, {CX + sx * 21, 70});
    h -= 1.8f * std::exp(-std::pow(std::max(0.0f, tube(p, fold, 0, 0)) / 1.2f, 2.0f));
  }
  return h;
}

struct Shade {
  float key;   // warm light from the upper left
  float rim;   // cold light from the right edge
};

Shade light_at(Point p) {
  const float e = 0.5f;
  const float dx = (height_at({p.x + e, p.y}) - height_at({p.x - e, p.y})) / (2 * e);
  const float dy = (height_at({p.x, p.y + e}) - height_at({p.x, p.y - e})) / (2 * e);
  float nx = -dx, ny = -dy, nz = 1.0f;
  const float n = std::sqrt(nx * nx + ny * ny + nz * nz);
  nx /= n, ny /= n, nz /= n;
  const float key = std::max(0.0f, nx * -0.48f + ny * -0.5f + nz * 0.72f);
  const float rim = std::pow(std::max(0.0f, nx * 0.95f + nz * 0.1f - 0.25f), 1.5f);
  return {key, rim};
}

}  // namespace

Indexed make_portrait() {
  Canvas canvas(WIDTH, HEIGHT, BLACK);
  const Ramp night = entry_run(1, 46);
  const Ramp ice = entry_run(30, 110);
  const Ramp skin = entry_run(129, 160);
  const Ramp lips = entry_run(161, 176);
  const Ramp iris = entry_run(177, 192);
  const Ramp hair = entry_run(193, 200);
  const Ramp enamel = entry_run(209, 238);
  const Ramp cloth = entry_run(240, 250);

  // Night-blue ground, lighter behind the head. The picture ends at screen column 193 with the
  // cleared black beyond, so the ground darkens into black towards its right edge as it does
  // towards its left.
  canvas.fill([](Point) { return -1.0f; }, [&](Point p, float) {
    const float to_edge = std::clamp((WIDTH - 1 - p.x) / RIGHT_FADE_WIDTH, 0.0f, 1.0f);
    const float fade = to_edge * to_edge * (3 - 2 * to_edge);
    const float glow = (1.0f - length(p.x - 58, (p.y - 40) * 0.8f) / 58.0f) * fade;
    if (glow + 0.04f * bayer(int(p.x), int(p.y)) < 0.08f) return BLACK;  // the dark corners
    return night.pick((glow - 0.08f) / 0.92f, bayer(int(p.x), int(p.y)) * 0.9f);
  });

  // A few stars in the night.
  const Point stars[] = {{6, 12},  {14, 30}, {9, 58},  {19, 8},  {88, 10}, {80, 4},  {91, 33},
                         {85, 52}, {4, 75},  {93, 70}, {12, 44}, {70, 6},  {27, 3},  {90, 84}};
  for (const Point& star : stars) {
    canvas.colours.at(int(star.x), int(star.y)) = WHITE;
    canvas.colours.at(int(star.x) + 1, int(star.y)) = night.pick(0.5f);
  }

  // Shoulders: a black jacket, a cold rim down its right edge, open over a white shirt.
  const Distance shoulders = [](Point p) { return ellipse(p, {CX, 121}, 50, 33); };
  canvas.fill(shoulders, [&](Point p, float d) {
    const float rim = std::clamp((p.x - CX) / 50.0f, 0.0f, 1.0f) * std::clamp(1 + d / 3, 0.0f, 1.0f);
    const float lapel = std::abs(p.x - CX) - (3.0f + (p.y - 90.0f) * 0.5f);
    if (lapel < 0) {
      const float fold = std::abs(p.x - CX) - (p.y - 88.0f) * 0.55f;
      return fold < 1.5f && fold > 0.0f ? enamel.pick(0.7f) : WHITE;
    }
    return rim > 0.35f ? cloth.pick(rim) : BLACK;
  });
  const Distance neck = [](Point p) {
    return std::max(rounded_box(p, {CX, 86}, 10, 10, 3), std::abs(p.x - CX) - (98.0f - p.y) * 0.9f);
  };
  canvas.fill(neck, [&](Point p, float) {
    const float shadow = std::clamp((p.y - 76) / 14.0f, 0.0f, 1.0f);
    return skin.pick(0.32f - 0.22f * shadow + 0.08f * (p.x - CX) / 11.0f);
  });

  // Ears, then the face.
  for (int side = -1; side <= 1; side += 2) {
    const Point at{CX + static_cast<float>(side) * 27.5f, 50};
    const Distance ear = [=](Point p) { return ellipse(p, at, 4.5f, 8.5f); };
    canvas.outline(canvas.fill(ear, [&](Point p, float) {
      return skin.pick(pillow(ear, p, 3.0f, 0.2f) * 0.62f);
    }), 130);
  }
  const int face_id = canvas.fill(face_outline, [&](Point p, float d) {
    const Shade s = light_at(p);
    if (s.rim > 0.28f && d > -3.5f) return ice.pick(0.3f + s.rim);
    if (s.key > 0.975f) return WHITE;  // the painted shine on brow, nose and cheeks
    return skin.pick(0.06f + 0.95f * s.key * s.key, bayer(int(p.x), int(p.y)) * 0.5f);
  });
  canvas.outline(face_id, 129);

  // Hair: a black crest of spikes swept up and back.
  const Distance crown = [](Point p) {
    float d = std::max(ellipse(p, {CX, 33}, 30, 22), p.y - (30.0f - 4.0f * std::cos((p.x - CX) / 9.0f)));
    const float spikes[][4] = {{22, 28, 10, 2}, {31, 22, 16, -1}, {42, 19, 24, 1}, {55, 19, 25, 2},
                               {66, 22, 20, 5}, {75, 28, 14, 6}, {16, 37, 6, -4}, {81, 37, 7, 6}};
    for (const auto& s : spikes) {
      const std::vector<Point> spike = curve({s[0], s[1]}, {s[0] + s[3] * 0.4f, s[1] - s[2] * 0.6f},
                                             {s[0] + s[3], s[1] - s[2]});
      d = std::min(d, tube(p, spike, 6.5f, 0.6f));
    }
    return d;
  };
  canvas.fill(crown, [&](Point p, float) {
    // Light catches the upper left edges of the spikes; the rest of the mass stays black.
    const float lit = crown({p.x - 1.6f, p.y - 1.6f});
    if (lit > 0 && p.x < CX + 14) return hair.pick(0.5f + 0.06f * lit);
    return BLACK;
  });

  // Raised eyebrows, thick and black.
  for (int side = -1; side <= 1; side += 2) {
    const float sx = static_cast<float>(side);
    const std::vector<Point> brow = curve({CX + sx * 4, 38}, {CX + sx * 12, 32}, {CX + sx * 21, 36});
    canvas.fill([=](Point p) { return tube(p, brow, 2.2f, 1.0f); }, [](Point, float) { return BLACK; });
  }

  // Eyes narrowed by the grin: almond whites, a green iris looking at the viewer, a black pupil.
  for (int side = -1; side <= 1; side += 2) {
    const float sx = static_cast<float>(side);
    const Point c{CX + sx * 11.5f, 44};
    const Distance almond = [=](Point p) {
      return std::max(circle(p, {c.x, c.y + 8.0f}, 11), circle(p, {c.x, c.y - 6.5f}, 10));
    };
    canvas.outline(canvas.fill(almond, [&](Point p, float) {
      return p.y < c.y - 1.2f ? enamel.pick(0.55f) : WHITE;
    }), BLACK);
    const Distance ring = [=](Point p) { return std::max(circle(p, {c.x - sx * 0.5f, c.y + 0.3f}, 3.2f), almond(p) + 0.6f); };
    canvas.fill(ring, [&](Point p, float d) {
      if (circle(p, {c.x - sx * 0.5f, c.y + 0.3f}, 1.5f) < 0) return BLACK;
      return iris.pick(0.35f + 0.6f * std::clamp(-d / 2.0f, 0.0f, 1.0f) + 0.2f * (p.y - c.y) / 3.0f);
    });
    canvas.colours.at(int(c.x - sx * 0.5f - 1), int(c.y - 1)) = WHITE;
  }

  // Nostrils.
  for (int side = -1; side <= 1; side += 2) {
    const Point n{CX + static_cast<float>(side) * 3.2f, 60.5f};
    canvas.fill([=](Point p) { return ellipse(p, n, 2.0f, 1.1f); }, [&](Point, float) { return skin.darkest(); });
  }

  // The grin: lips, a row of white upper teeth, lower teeth, the dark between them.
  const Distance mouth = [](Point p) {
    const float u = mouth_u(p);
    if (std::abs(u) >= 1) return 1.0f;
    return std::max(upper_lip(u) - p.y, p.y - lower_lip(u)) - 0.0f;
  };
  const Distance lip_band = [&](Point p) {
    const float u = mouth_u(p) * 0.96f;
    if (std::abs(u) >= 1.02f) return 1.0f;
    return std::max(upper_lip(u) - 1.3f - p.y, p.y - lower_lip(u) - 1.6f);
  };
  canvas.fill(lip_band, [&](Point p, float) {
    return lips.pick(0.35f + 0.5f * light_at(p).key * (p.y > MOUTH_Y + 6 ? 1.0f : 0.6f));
  });
  canvas.fill(mouth, [&](Point p, float) {
    const float u = mouth_u(p);
    const float top = upper_lip(u), bottom = lower_lip(u);
    const float gap_top = top + 5.5f * (1 - 0.35f * u * u);
    const float gap_bottom = bottom - 3.4f * (1 - 0.5f * u * u);
    const float x = p.x - CX;
    const float tooth = std::abs(x) < 3.2f ? 6.4f : 5.2f;     // wider front teeth
    const float across = std::fmod(std::abs(x) + (std::abs(x) < 3.2f ? 3.2f : 2.0f), tooth);
    const bool seam = across < 0.8f || std::abs(u) > 0.86f;
    if (p.y < gap_top) {
      if (seam) return enamel.pick(0.25f);
      return p.y > gap_top - 1 ? enamel.pick(0.7f) : WHITE;
    }
    if (p.y > gap_bottom && std::abs(u) < 0.8f) return seam ? enamel.pick(0.2f) : enamel.pick(0.92f);
    return BLACK;
  });
  // Deep creases at the mouth corners.
  for (int side = -1; side <= 1; side += 2) {
    const float sx = static_cast<float>(side);
    const std::vector<Point> crease = curve({CX + sx * 18, 65}, {CX + sx * 21.5f, 64}, {CX + sx * 22.5f, 61});
    canvas.fill([=](Point p) { return tube(p, crease, 0.9f, 0.5f); }, [](Point, float) { return BLACK; });
  }
  return canvas.colours;
}

}  // namespace art
