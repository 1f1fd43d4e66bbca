// Effects on plain memory: three 64 KiB segments (FrameBuffer, screen, texture), all zero, and a
// fresh effects state bound to them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "effects/state.h"

class PlainBuffers : public ::testing::Test {
 protected:
  void SetUp() override {
    effects::reset_state();
    for (std::vector<uint8_t>* b : {&frame, &screen, &texture}) std::fill(b->begin(), b->end(), 0);
    effects::bind(frame.data(), screen.data(), texture.data());
  }
  void TearDown() override { effects::reset_state(); }

  uint8_t& frame_at(int x, int y) { return frame[y * 320 + x]; }
  uint8_t& screen_at(int x, int y) { return screen[y * 320 + x]; }
  uint8_t& texel(int u, int v) { return texture[v * 256 + u]; }

  std::vector<uint8_t> frame = std::vector<uint8_t>(65536, 0);
  std::vector<uint8_t> screen = std::vector<uint8_t>(65536, 0);
  std::vector<uint8_t> texture = std::vector<uint8_t>(65536, 0);
};
