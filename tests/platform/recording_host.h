// A host for tests: records the frames and markers it is given and can end the run after a
// chosen number of frames or hand out scripted keys.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform::testing {

struct RecordingHost : Host {
  struct Frame {
    uint64_t number;
    Time time;
    uint8_t mode;
    uint8_t border;
    uint8_t first_pixel;
  };
  std::vector<Frame> frames;
  std::vector<std::string> markers;
  std::deque<uint16_t> keys;
  uint64_t stop_after_frames = ~uint64_t{0};
  int polls = 0;
  int polls_before_key = 0;  // empty polls before the keys start coming

  void video_frame(const VideoFrame& f) override {
    const uint8_t* screen = f.mode == 0x13 ? f.pixels : f.text;
    frames.push_back({f.number, f.time, f.mode, f.border, screen ? screen[0] : uint8_t{0}});
  }
  void marker(Time, uint64_t, std::string_view label) override { markers.emplace_back(label); }
  bool keep_running() override { return frames.size() < stop_after_frames; }
  bool poll_key(uint16_t& key) override {
    if (++polls <= polls_before_key || keys.empty()) return false;
    key = keys.front();
    keys.pop_front();
    return true;
  }
};

}  // namespace platform::testing
