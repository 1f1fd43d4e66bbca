#include "effects/faces.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "effects/arith.h"
#include "effects/state.h"

namespace effects {

namespace {

constexpr int FACE_WORDS = 5;
constexpr int DEPTH_WORD = 3;

// Every ramped span of a colour is the same sequence from its first pixel, so the spans are
// copied from one precomputed row per colour.
using RampRows = std::array<std::array<uint8_t, SCREEN_WIDTH>, 64>;

RampRows make_ramps() {
  RampRows rows{};
  for (int c = 0; c < 64; ++c) {
    uint8_t v = static_cast<uint8_t>(c + 1);
    int step = 2;
    for (int i = 0; i < SCREEN_WIDTH; ++i) {
      rows[c][i] = v;
      v = static_cast<uint8_t>(v + step);
      if (v >= 127) step = -step;
    }
  }
  return rows;
}

const RampRows RAMPS = make_ramps();

int16_t face_depth(const uint16_t* face) { return static_cast<int16_t>(face[DEPTH_WORD]); }

void record_point(int32_t x, int32_t y) {
  const int row = y < 0 ? 1 : (y > 198 ? 199 : static_cast<int>(y));
  const uint16_t column = static_cast<uint16_t>(x < 0 ? 1 : (x > 318 ? 319 : x));
  State& s = state();
  if (column < s.span_left[row]) s.span_left[row] = column;
  if (s.span_right[row] == EMPTY_SPAN || column >= s.span_right[row]) s.span_right[row] = column;
}

// Exchange sort: for every i, each later face that is deeper than the one now at i is exchanged
// with it. Faces of equal depth are never exchanged with each other, and the order the table
// already has decides where they end up, so this exact sequence is kept.
void sort_faces(uint16_t* faces, int count) {
  for (int i = 0; i + 1 < count; ++i) {
    uint16_t* at_i = faces + i * FACE_WORDS;
    int16_t deepest = face_depth(at_i);
    for (int j = i + 1; j < count; ++j) {
      uint16_t* at_j = faces + j * FACE_WORDS;
      if (deepest < face_depth(at_j)) {
        std::swap_ranges(at_i, at_i + FACE_WORDS, at_j);
        deepest = face_depth(at_i);
      }
    }
  }
}

// The rows an edge walk between rows y1 and y2 can record, after the clamping of record_point
// (which sends rows above the screen to 1).
struct RowRange {
  int top;
  int bottom;
};

RowRange rows_touched(int16_t y_min, int16_t y_max) {
  return {std::clamp<int>(y_min, 0, SCREEN_HEIGHT - 1), std::clamp<int>(y_max, 1, SCREEN_HEIGHT - 1)};
}

void reset_spans(RowRange rows) {
  State& s = state();
  std::fill(s.span_left.begin() + rows.top, s.span_left.begin() + rows.bottom + 1, EMPTY_SPAN);
  std::fill(s.span_right.begin() + rows.top, s.span_right.begin() + rows.bottom + 1, EMPTY_SPAN);
}

void fill_spans(RowRange rows) {
  State& s = state();
  const uint8_t colour = s.face_colour;
  const bool ramped = s.shade_mode != 0;
  for (int y = rows.top; y <= rows.bottom; ++y) {
    const uint16_t left = s.span_left[y];
    if (left == EMPTY_SPAN) continue;
    const int count = s.span_right[y] - left + 1;
    uint8_t* row = s.frame + y * SCREEN_WIDTH + left;
    if (ramped)
      std::memcpy(row, RAMPS[colour].data(), count);
    else
      std::memset(row, colour, count);
  }
}

}  // namespace

uint8_t ramp_pixel(uint8_t colour, int i) { return RAMPS[colour & 63][i]; }

void scan_edge(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (x1 >= x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  // Differences are taken exactly: for screen-sized coordinates this is the 16-bit arithmetic,
  // and far-off points still walk a straight, clamped edge.
  const int32_t dx = x2 - x1;
  int32_t dy = y2 - y1;
  int32_t y_step = 1;
  if (dy < 0) {
    y_step = -1;
    dy = -dy;
  }
  int32_t x = x1;
  int32_t y = y1;
  if (dx >= dy) {
    int32_t e = dx >> 1;
    for (int32_t n = 0; n <= dx; ++n) {
      record_point(x, y);
      e += dy;
      if (e >= dx) {
        e -= dx;
        y += y_step;
      }
      ++x;
    }
  } else {
    int32_t e = dy >> 1;
    for (int32_t n = 0; n <= dy; ++n) {
      record_point(x, y);
      e += dx;
      if (e >= dy) {
        e -= dy;
        ++x;
      }
      y += y_step;
    }
  }
}

void draw_object() {
  State& s = state();
  uint16_t* faces = s.object.faces;
  const int count = s.object.face_count;

  for (int f = 0; f < count; ++f) {
    uint16_t* face = faces + f * FACE_WORDS;
    face[DEPTH_WORD] = static_cast<uint16_t>(
        wrap16(s.work_z[face[0]] + s.work_z[face[1]] + s.work_z[face[2]]));
  }
  sort_faces(faces, count);

  // Each face starts from empty tables; only the rows the previous face could touch need it.
  RowRange dirty{0, SCREEN_HEIGHT - 1};
  for (int f = 0; f < count; ++f) {
    const uint16_t* face = faces + f * FACE_WORDS;
    reset_spans(dirty);
    s.face_colour = depth_colour(face_depth(face));
    const Point a = s.projected[face[0]];
    const Point b = s.projected[face[1]];
    const Point c = s.projected[face[2]];
    scan_edge(a.x, a.y, b.x, b.y);
    scan_edge(b.x, b.y, c.x, c.y);
    scan_edge(a.x, a.y, c.x, c.y);
    dirty = rows_touched(std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}));
    fill_spans(dirty);
  }
}

}  // namespace effects
