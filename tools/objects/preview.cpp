// Renders the stored objects the way the scenes show them, into PNG files for docs/objects: the
// same turn steps, projection, depth colours and ramped spans as the program, on a 320 x 200
// picture, written at 4:3 (each pixel 1.2 times as high as wide).
//   objects_preview OUT_DIR
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "assets/objects.h"
#include "assets/palettes.h"

namespace {

constexpr int WIDTH = 320, HEIGHT = 200;
// Each picture pixel covers 3 by 3.6 output pixels, which gives the 1.2 ratio.
constexpr int OUT_WIDTH = 960, OUT_HEIGHT = 720;
using Picture = std::vector<uint8_t>;

// A full turn is 512 steps and 1.0 is about 32768; the peak at step 128 is clamped to 32767 to fit
// 16 bits.
int16_t sine(int a) {
  const double v = std::trunc(32768.0 * std::sin(2 * std::numbers::pi * (a & 511) / 512.0));
  return static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0));
}

// The shift rounds down, not towards zero, so a product of -1 gives -1.
int16_t shift15(int32_t product) { return static_cast<int16_t>(product >> 15); }

struct Work {
  std::vector<int16_t> x, y, z;
};

// One turn step over the pair (p, q), with the program's mirroring and rounding.
void turn(std::vector<int16_t>& p, std::vector<int16_t>& q, int angle) {
  const int32_t s = sine(angle), c = sine((angle & 511) + 128);
  for (size_t i = 0; i < p.size(); ++i) {
    // Both old values are read before either is overwritten. At angle 0 the pair changes places
    // instead of staying put: (100, 0) becomes (0, 99), the lost unit coming from 32767 standing
    // in for 1.0. Each product is shifted on its own before the sum, so joining the shifts would
    // change the rounding.
    const int32_t pp = p[i], qq = q[i];
    q[i] = static_cast<int16_t>(shift15(pp * c) + shift15(qq * s));
    p[i] = static_cast<int16_t>(shift15(qq * c) - shift15(pp * s));
  }
}

struct View {
  int scale, centre_x, centre_y, distance;
  bool ramp;
};

void record(std::array<uint16_t, HEIGHT>& left, std::array<uint16_t, HEIGHT>& right, int x, int y) {
  // Points off the picture are pulled to its border, so a face partly outside still gets spans.
  // 0xFFFF marks a row without points: any column is below it, but the right side needs its own
  // test.
  const int row = y < 0 ? 1 : (y > 198 ? 199 : y);
  const uint16_t col = static_cast<uint16_t>(x < 0 ? 1 : (x > 318 ? 319 : x));
  if (col < left[row]) left[row] = col;
  if (right[row] == 0xFFFF || col >= right[row]) right[row] = col;
}

// Steps along the longer axis and records both ends. The swap makes x run upwards, leaving only y
// with a direction. From (0,0) to (4,2) the error starts at 2 and the points are (0,0), (1,1),
// (2,1), (3,2), (4,2). A single point is recorded once.
void scan_edge(std::array<uint16_t, HEIGHT>& l, std::array<uint16_t, HEIGHT>& r, int x1, int y1, int x2, int y2) {
  if (x1 >= x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dx = x2 - x1;
  int dy = y2 - y1;
  const int dir = dy < 0 ? -1 : 1;
  dy = std::abs(dy);
  int x = x1, y = y1;
  if (dx >= dy) {
    int e = dx >> 1;
    for (int i = 0; i <= dx; ++i, ++x) {
      record(l, r, x, y);
      e += dy;
      if (e >= dx) e -= dx, y += dir;
    }
  } else {
    int e = dy >> 1;
    for (int i = 0; i <= dy; ++i, y += dir) {
      record(l, r, x, y);
      e += dx;
      if (e >= dy) e -= dy, ++x;
    }
  }
}

void draw(Picture& pic, const assets::VectorObject& object, const std::vector<std::pair<char, int>>& turns, const View& view) {
  Work w;
  for (int i = 0; i < object.vertex_count; ++i) {
    w.x.push_back(object.vertices[3 * i]);
    w.y.push_back(object.vertices[3 * i + 1]);
    w.z.push_back(object.vertices[3 * i + 2]);
  }
  // The order of the list matters, as each turn works on the result of the one before.
  for (auto [axis, angle] : turns) {
    if (axis == 'z') turn(w.x, w.y, angle);
    if (axis == 'x') turn(w.y, w.z, angle);
    if (axis == 'y') turn(w.x, w.z, angle);
  }
  std::vector<std::array<int, 2>> screen;
  for (size_t i = 0; i < w.x.size(); ++i) {
    // The view's distance has to keep d above 0 for each vertex, since d divides below.
    const int d = w.z[i] + view.distance;
    screen.push_back({w.x[i] * view.scale / d + view.centre_x, w.y[i] * view.scale / d + view.centre_y});
  }
  struct Face {
    uint16_t a, b, c;
    int16_t depth;
  };
  std::vector<Face> faces;
  for (int f = 0; f < object.face_count; ++f) {
    const uint16_t* r = object.faces + 5 * f;
    // The sum of the three depths serves as the sort key, with no division; it has to fit 16 bits.
    faces.push_back({r[0], r[1], r[2], static_cast<int16_t>(w.z[r[0]] + w.z[r[1]] + w.z[r[2]])});
  }
  // Farthest faces come first, so nearer ones paint over them. Another sorting method could leave
  // faces of equal depth in a different order and change the picture.
  for (size_t i = 0; i + 1 < faces.size(); ++i)
    for (size_t j = i + 1; j < faces.size(); ++j)
      if (faces[i].depth < faces[j].depth) std::swap(faces[i], faces[j]);
  for (const Face& f : faces) {
    // A triangle is convex, so one left and one right limit per row describe it fully.
    std::array<uint16_t, HEIGHT> l, r;
    l.fill(0xFFFF);
    r.fill(0xFFFF);
    const auto &a = screen[f.a], &b = screen[f.b], &c = screen[f.c];
    scan_edge(l, r, a[0], a[1], b[0], b[1]);
    scan_edge(l, r, b[0], b[1], c[0], c[1]);
    scan_edge(l, r, a[0], a[1], c[0], c[1]);
    // Keeps the low 8 bits of the depth and yields 0-63: a depth of 300 gives 44 >> 2 = 11, and -4
    // gives 63.
    const int colour = (f.depth & 255) >> 2;
    for (int y = 0; y < HEIGHT; ++y) {
      if (l[y] == 0xFFFF) continue;
      // The ramp climbs by 2 and turns round at 127: colour 60 gives 61, 63 and so on to 127, then
      // 125 and down. Stepping below 0 wraps to 255, which also reverses it, so the next value is
      // 1 again.
      int v = colour + 1, step = 2;
      for (int x = l[y]; x <= r[y]; ++x) {
        pic[y * WIDTH + x] = static_cast<uint8_t>(view.ramp ? v : colour);
        if (view.ramp) {
          v = (v + step) & 255;
          if (v >= 127) step = -step;
        }
      }
    }
  }
}

bool write_png(const std::string& path, const Picture& pic, const assets::Palette& pal) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a non-zero result, so the cleanup for all
  // calls below sits in this branch.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, OUT_WIDTH, OUT_HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(OUT_WIDTH * 3);
  for (int y = 0; y < OUT_HEIGHT; ++y) {
    const int sy = y * HEIGHT / OUT_HEIGHT;
    for (int x = 0; x < OUT_WIDTH; ++x) {
      const int c = pic[sy * WIDTH + x * WIDTH / OUT_WIDTH];
      // Spreads palette levels of 0-63 over 0-255: 63 becomes 255 and 32 becomes 129.
      for (int k = 0; k < 3; ++k) row[3 * x + k] = static_cast<uint8_t>(pal[3 * c + k] * 255 / 63);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: objects_preview OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  struct Shot {
    const char* file;
    const assets::VectorObject* object;
    std::vector<std::pair<char, int>> turns;
    View view;
    const assets::Palette* palette;
  };
  // An x turn of 256 is a half turn, which with this mirroring puts the negated z of a flat word
  // into y. Letters then stand upright, since picture rows count downwards.
  const std::vector<Shot> shots = {
      {"word_object_1.png", &assets::WORD_OBJECT_1, {{'x', 256}}, {240, 170, 80, 300, true}, &assets::PALETTE_OBJECTS},
      {"word_object_2.png", &assets::WORD_OBJECT_2, {{'x', 256}}, {240, 160, 110, 300, true}, &assets::PALETTE_OBJECTS},
      {"word_object_3.png", &assets::WORD_OBJECT_3, {{'x', 256}}, {240, 140, 80, 300, true}, &assets::PALETTE_OBJECTS},
      {"word_object_4.png", &assets::WORD_OBJECT_4, {{'x', 256}}, {200, 160, 100, 300, true}, &assets::PALETTE_OBJECTS},
      {"word_object_4_flying.png", &assets::WORD_OBJECT_4, {{'z', 292}, {'y', 292}}, {200, 160, 100, 600, true}, &assets::PALETTE_FIRE},
      {"solid_object.png", &assets::SOLID_OBJECT, {{'z', 326}, {'x', 100}}, {200, 220, 80, 500, true}, &assets::PALETTE_PORTRAIT},
      {"solid_object_turned.png", &assets::SOLID_OBJECT, {{'z', 326}, {'x', 300}}, {200, 240, 80, 500, true}, &assets::PALETTE_PORTRAIT},
  };
  for (const Shot& shot : shots) {
    assets::reset_object_faces();
    Picture pic(WIDTH * HEIGHT, 0);
    draw(pic, *shot.object, shot.turns, shot.view);
    if (!write_png(dir + "/" + shot.file, pic, *shot.palette)) {
      std::fprintf(stderr, "objects_preview: cannot write %s/%s\n", dir.c_str(), shot.file);
      return 1;
    }
  }
  return 0;
}
