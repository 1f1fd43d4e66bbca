// Edge walks with their exchange and clamping, depth colours, the exchange sort and both span
// modes, on a hand-made face table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "effects/faces.h"
#include "effects/state.h"
#include "plain_buffers.h"

namespace {

using effects::EMPTY_SPAN;
using effects::state;

class ScanEdge : public PlainBuffers {
 protected:
  void SetUp() override {
    PlainBuffers::SetUp();
    state().span_left.fill(EMPTY_SPAN);
    state().span_right.fill(EMPTY_SPAN);
  }
  struct Span {
    int row;
    uint16_t left, right;
  };
  // Every row not listed must stay empty.
  void expect_spans(const std::vector<Span>& spans, const char* name) {
    std::array<bool, 200> listed{};
    for (const Span& s : spans) {
      listed[s.row] = true;
      EXPECT_EQ(state().span_left[s.row], s.left) << name << " row " << s.row;
      EXPECT_EQ(state().span_right[s.row], s.right) << name << " row " << s.row;
    }
    for (int y = 0; y < 200; ++y)
      if (!listed[y]) {
        EXPECT_EQ(state().span_left[y], EMPTY_SPAN) << name << " row " << y;
      }
  }
};

TEST_F(ScanEdge, TableOfEdges) {
  struct Case {
    const char* name;
    int16_t x1, y1, x2, y2;
    std::vector<Span> spans;
  };
  std::vector<Span> vertical;
  for (int y = 10; y <= 40; ++y) vertical.push_back({y, 30, 30});
  const std::vector<Case> cases = {
      {"horizontal", 10, 50, 20, 50, {{50, 10, 20}}},
      {"horizontal reversed", 20, 50, 10, 50, {{50, 10, 20}}},
      {"vertical walks up after the exchange", 30, 10, 30, 40, vertical},
      {"single point", 7, 7, 7, 7, {{7, 7, 7}}},
      {"y-major error term",
       0, 0, 3, 10,
       {{0, 0, 0}, {1, 0, 0}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}, {5, 2, 2},
        {6, 2, 2}, {7, 2, 2}, {8, 2, 2}, {9, 3, 3}, {10, 3, 3}}},
      {"upward diagonal after the exchange",
       8, 0, 2, 6,
       {{6, 2, 2}, {5, 3, 3}, {4, 4, 4}, {3, 5, 5}, {2, 6, 6}, {1, 7, 7}, {0, 8, 8}}},
      // Points above the screen go to row 1 and left of it to column 1, merging with the
      // points that really lie in row 1; row 0 holds only the points with y = 0.
      {"clamped above and left", -5, -3, 5, 2, {{0, 0, 1}, {1, 1, 3}, {2, 4, 5}}},
      {"below the screen collapses onto row 199", 5, 197, 7, 203,
       {{197, 5, 5}, {198, 5, 5}, {199, 6, 7}}},
  };
  for (const Case& c : cases) {
    SetUp();
    effects::scan_edge(c.x1, c.y1, c.x2, c.y2);
    expect_spans(c.spans, c.name);
  }
}

TEST_F(ScanEdge, RightOfTheScreenCollapsesOntoColumn319) {
  effects::scan_edge(300, 100, 360, 130);
  EXPECT_EQ(state().span_left[100], 300);
  for (int y = 100; y <= 130; ++y) EXPECT_LE(state().span_right[y], 319) << y;
  EXPECT_EQ(state().span_right[109], 318);  // the last row still on the screen
  EXPECT_EQ(state().span_left[110], 319);   // x = 319 and 320 both land on 319
  EXPECT_EQ(state().span_right[110], 319);
  EXPECT_EQ(state().span_right[130], 319);
  EXPECT_EQ(state().span_left[130], 319);
}

// A face table and its vertices built by hand: each face gets its own three vertices, placed at
// the given screen points, with z values that sum to the given depth.
class Faces : public PlainBuffers {
 protected:
  struct NewFace {
    effects::Point a, b, c;
    int16_t depth;
    uint16_t spare;
  };
  void build(const std::vector<NewFace>& wanted) {
    table.assign(wanted.size() * 5, 0);
    for (size_t f = 0; f < wanted.size(); ++f) {
      const int v = static_cast<int>(3 * f);
      const effects::Point points[3] = {wanted[f].a, wanted[f].b, wanted[f].c};
      for (int k = 0; k < 3; ++k) {
        state().projected[v + k] = points[k];
        state().work_z[v + k] = 0;
      }
      state().work_z[v] = wanted[f].depth;
      for (int k = 0; k < 3; ++k) table[5 * f + k] = static_cast<uint16_t>(v + k);
      table[5 * f + 4] = wanted[f].spare;
    }
    state().object.faces = table.data();
    state().object.face_count = static_cast<uint16_t>(wanted.size());
  }
  std::vector<uint16_t> spares() const {
    std::vector<uint16_t> out;
    for (size_t f = 0; f < table.size() / 5; ++f) out.push_back(table[5 * f + 4]);
    return out;
  }
  std::vector<uint16_t> table;
};

TEST_F(Faces, ExchangeSortKeepsItsExactOrderForEqualDepths) {
  struct Case {
    const char* name;
    std::vector<int16_t> depths;
    std::vector<uint16_t> order;  // the spare word of each record, after the sort
  };
  const Case cases[] = {
      {"K L M = 5 5 7 gives M L K", {5, 5, 7}, {2, 1, 0}},
      {"already sorted stays", {9, 5, 5, 1}, {0, 1, 2, 3}},
      {"nearest first reverses", {1, 2, 3}, {2, 1, 0}},
      {"signed comparison", {-5, 3, -1}, {1, 2, 0}},
  };
  for (const Case& c : cases) {
    std::vector<NewFace> wanted;
    for (size_t i = 0; i < c.depths.size(); ++i)
      wanted.push_back({{1, 1}, {1, 1}, {1, 1}, c.depths[i], static_cast<uint16_t>(i)});
    build(wanted);
    effects::draw_object();
    EXPECT_EQ(spares(), c.order) << c.name;
  }
}

TEST_F(Faces, SortMakesExactlyTheExchangesOfThePlainDoubleLoop) {
  // Many equal depths and tables longer and shorter than a block of sixteen, against the plain
  // loop: for i, for j > i, exchange when face i is less deep than face j. The tables come in
  // random order, or sorted with a few faces out of place (as the next frame of a slowly
  // turning object finds its table).
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  auto table = [&](int count, int spread, int disorder) {
    std::vector<NewFace> wanted;
    for (int f = 0; f < count; ++f)
      wanted.push_back({{1, 1}, {1, 1}, {1, 1},
                       static_cast<int16_t>(static_cast<int>(next() % spread) - spread / 2),
                       static_cast<uint16_t>(f)});
    if (disorder < 0) return wanted;
    std::stable_sort(wanted.begin(), wanted.end(),
                     [](const NewFace& a, const NewFace& b) { return a.depth > b.depth; });
    for (int n = 0; n < disorder; ++n)
      std::swap(wanted[next() % count].depth, wanted[next() % count].depth);
    return wanted;
  };
  for (int count : {1, 2, 15, 16, 17, 33, 95, 249})
    for (int spread : {3, 40, 2000})
      for (int disorder : {-1, 0, 1, 3}) {
        const std::vector<NewFace> wanted = table(count, spread, disorder);
        std::vector<NewFace> reference = wanted;
        for (int i = 0; i + 1 < count; ++i)
          for (int j = i + 1; j < count; ++j)
            if (reference[i].depth < reference[j].depth) std::swap(reference[i], reference[j]);
        build(wanted);
        effects::draw_object();
        std::vector<uint16_t> expected;
        for (const NewFace& f : reference) expected.push_back(f.spare);
        ASSERT_EQ(spares(), expected)
            << count << " faces, spread " << spread << ", disorder " << disorder;
      }
}

TEST_F(Faces, NextFrameSortsFromThePreviousResult) {
  build({{{1, 1}, {1, 1}, {1, 1}, 5, 0}, {{1, 1}, {1, 1}, {1, 1}, 5, 1},
         {{1, 1}, {1, 1}, {1, 1}, 7, 2}});
  effects::draw_object();
  effects::draw_object();
  EXPECT_EQ(spares(), (std::vector<uint16_t>{2, 1, 0}));
  // The whole record moved: the vertex indices went along with the spare word.
  EXPECT_EQ(table[0], 6);
  EXPECT_EQ(table[3], 7);  // depth word written: 7
}

TEST_F(Faces, DepthColourIsTheLowByteShiftedRight) {
  struct Case {
    std::array<int16_t, 3> z;
    uint8_t colour;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0},      {{1, 1, 1}, 0},        {{2, 1, 1}, 1},       {{255, 0, 0}, 63},
      {{256, 0, 0}, 0},    {{-10, -10, -10}, 56}, {{20000, 20000, 20000}, 24},  // sum wraps
  };
  for (const Case& c : cases) {
    build({{{5, 5}, {5, 5}, {5, 5}, 0, 8}});
    for (int k = 0; k < 3; ++k) state().work_z[k] = c.z[k];
    state().shade_mode = 0;
    effects::draw_object();
    EXPECT_EQ(frame_at(5, 5), c.colour) << c.z[0] << " " << c.z[1] << " " << c.z[2];
  }
}

TEST_F(Faces, CoincidentPointsFillExactlyOnePixel) {
  build({{{40, 60}, {40, 60}, {40, 60}, 40, 8}});
  state().shade_mode = 0;
  effects::draw_object();
  int filled = 0;
  for (int i = 0; i < 64000; ++i) filled += frame[i] != 0;
  EXPECT_EQ(filled, 1);
  EXPECT_EQ(frame_at(40, 60), 10);
}

TEST_F(Faces, NearerFacesArePaintedLast) {
  const NewFace near{{10, 10}, {50, 10}, {10, 50}, 40, 0};   // colour 10
  const NewFace far{{10, 10}, {50, 10}, {10, 50}, 80, 1};    // colour 20
  for (const auto& order : {std::vector<NewFace>{near, far}, std::vector<NewFace>{far, near}}) {
    build(order);
    state().shade_mode = 0;
    effects::draw_object();
    EXPECT_EQ(frame_at(20, 20), 10);
  }
}

TEST_F(Faces, SolidTriangleFillsBetweenItsEdges) {
  build({{{10, 10}, {20, 10}, {10, 20}, 8, 8}});  // colour 2
  state().shade_mode = 0;
  frame_at(9, 10) = 99;
  effects::draw_object();
  for (int y = 10; y <= 20; ++y) {
    const int right = 20 - (y - 10);
    for (int x = 10; x <= right; ++x) EXPECT_EQ(frame_at(x, y), 2) << x << "," << y;
    EXPECT_EQ(frame_at(right + 1, y), 0) << y;
  }
  EXPECT_EQ(frame_at(9, 10), 99);
}

TEST_F(Faces, RampedSpansBounceWithOneWrappedValueAtTheBottom) {
  // Colour 0: 1, 3, ..., 127, 125, ..., 1, 255, 1, 3 ...
  std::vector<uint8_t> colour_0;
  for (int v = 1; v <= 127; v += 2) colour_0.push_back(static_cast<uint8_t>(v));
  for (int v = 125; v >= 1; v -= 2) colour_0.push_back(static_cast<uint8_t>(v));
  colour_0.insert(colour_0.end(), {255, 1, 3, 5});
  // Colour 1: 2, 4, ..., 128, 126, ..., 2, 0, 254, 0, 2 ...
  std::vector<uint8_t> colour_1;
  for (int v = 2; v <= 128; v += 2) colour_1.push_back(static_cast<uint8_t>(v));
  for (int v = 126; v >= 0; v -= 2) colour_1.push_back(static_cast<uint8_t>(v));
  colour_1.insert(colour_1.end(), {254, 0, 2, 4});

  struct Case {
    int16_t depth;
    const std::vector<uint8_t>* expected;
  };
  for (const Case& c : {Case{0, &colour_0}, Case{4, &colour_1}}) {
    const int16_t last = static_cast<int16_t>(c.expected->size() - 1);
    build({{{0, 50}, {last, 50}, {0, 50}, c.depth, 8}});
    state().shade_mode = 1;
    effects::draw_object();
    for (size_t i = 0; i < c.expected->size(); ++i)
      ASSERT_EQ(frame_at(static_cast<int>(i), 50), (*c.expected)[i]) << "depth " << c.depth
                                                                   << " pixel " << i;
  }
  // Every row's span starts the ramp afresh.
  build({{{0, 60}, {3, 60}, {0, 61}, 0, 8}});
  effects::draw_object();
  EXPECT_EQ(frame_at(0, 61), 1);
  EXPECT_EQ(frame_at(1, 61), 3);
}

}  // namespace
