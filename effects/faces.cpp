#include "effects/faces.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Recording clamps a point for the tables only: rows above the screen go to row 1 and columns
// left of it to column 1 (not 0); rows and columns beyond the far edges go to 199 and 319.
int clamp_row(int32_t y) { return y < 0 ? 1 : (y > 198 ? 199 : static_cast<int>(y)); }
uint16_t clamp_column(int32_t x) { return static_cast<uint16_t>(x < 0 ? 1 : (x > 318 ? 319 : x)); }

void record_columns(uint16_t* left, uint16_t* right, int row, uint16_t lowest, uint16_t highest) {
  if (lowest < left[row]) left[row] = lowest;
  if (right[row] == EMPTY_SPAN || highest >= right[row]) right[row] = highest;
}

void record_point(uint16_t* left, uint16_t* right, int32_t x, int32_t y) {
  const uint16_t column = clamp_column(x);
  record_columns(left, right, clamp_row(y), column, column);
}

// The points x_first..x_last of one row, recorded at once: only the smallest and largest
// clamped column can change the tables. Clamping is not monotonic at 0 (-1 goes to 1, 0 stays
// 0), so a run that crosses 0 reaches column 0.
void record_run(uint16_t* left, uint16_t* right, int32_t x_first, int32_t x_last, int32_t y) {
  const int row = clamp_row(y);
  if (x_first >= 0 || x_last < 0)
    record_columns(left, right, row, clamp_column(x_first), clamp_column(x_last));
  else
    record_columns(left, right, row, 0, std::max<uint16_t>(1, clamp_column(x_last)));
}

// Exchange sort: for every i, each later face that is deeper than the one now at i is exchanged
// with it. Faces of equal depth are never exchanged with each other, and the order the table
// already has decides where they end up, so this exact sequence is kept. The depths are also
// kept in a packed copy so that runs of faces with nothing deeper are passed over a block at a
// time; the exchanges themselves are the same, one by one.
// The first of sixteen depths that is deeper than `than`, or LANES if none is: tested eight at
// a time where the processor can.
constexpr int LANES = 16;

int first_deeper(const int16_t* depths, int16_t than) {
#if defined(__SSE2__)
  const __m128i key = _mm_set1_epi16(than);
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depths));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depths + 8));
  const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi16(low, key))) |
                        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi16(high, key))) << 16;
  return mask == 0 ? LANES : std::countr_zero(mask) / 2;
#else
  for (int k = 0; k < LANES; ++k)
    if (depths[k] > than) return k;
  return LANES;
#endif
}

// The exchanges run on packed copies (depth, and which record it belongs to); the records are
// put in their final order once at the end, which is where the exchanges would have left them.
// A pass over a stretch that is already in non-increasing order exchanges nothing, so the
// sorted tail of the table (from `sorted_from` on) is never scanned: a table that kept its
// order since the last frame costs one comparison per face.
void sort_faces(uint16_t* faces, int count, SortWork& work) {
  work.depths.resize(count);
  work.records.resize(count);
  for (int f = 0; f < count; ++f) {
    work.depths[f] = face_depth(faces + f * FACE_WORDS);
    work.records[f] = static_cast<uint16_t>(f);
  }
  int16_t* depths = work.depths.data();
  uint16_t* records = work.records.data();
  int sorted_from = count - 1;
  while (sorted_from > 0 && depths[sorted_from - 1] >= depths[sorted_from]) --sorted_from;
  bool exchanged = false;
  for (int i = 0; i < sorted_from; ++i) {
    int16_t deepest = depths[i];
    int j = i + 1;
    int last_exchange = -1;
    while (j < count) {
      if (j + LANES <= count) {
        const int k = first_deeper(depths + j, deepest);
        j += k;
        if (k == LANES) continue;
      } else if (!(deepest < depths[j])) {
        ++j;
        continue;
      }
      std::swap(depths[i], depths[j]);
      std::swap(records[i], records[j]);
      deepest = depths[i];
      last_exchange = j;
      ++j;
    }
    // The pass changed nothing beyond its last exchange: the tail after it is still sorted.
    if (last_exchange >= sorted_from) sorted_from = last_exchange + 1;
    exchanged |= last_exchange >= 0;
  }
  if (!exchanged) return;
  work.table.assign(faces, faces + count * FACE_WORDS);
  for (int f = 0; f < count; ++f)
    std::memcpy(faces + f * FACE_WORDS, work.table.data() + records[f] * FACE_WORDS,
                FACE_WORDS * sizeof(uint16_t));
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
  uint16_t* left = state().span_left.data();
  uint16_t* right = state().span_right.data();
  if (dx >= dy) {
    // Every point is recorded, a row's run of points at a time.
    int32_t e = dx >> 1;
    int32_t run_first = x;
    for (int32_t n = 0; n <= dx; ++n) {
      e += dy;
      if (e >= dx) {
        e -= dx;
        record_run(left, right, run_first, x, y);
        run_first = x + 1;
        y += y_step;
      }
      ++x;
    }
    if (run_first < x) record_run(left, right, run_first, x - 1, y);
  } else {
    int32_t e = dy >> 1;
    for (int32_t n = 0; n <= dy; ++n) {
      record_point(left, right, x, y);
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
        signed16(s.work_z[face[0]] + s.work_z[face[1]] + s.work_z[face[2]]));
  }
  sort_faces(faces, count, s.sort_work);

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
