// The whole presentation once, offline: every scene starts, in order, at the music position of
// its cue. The position is taken from the sound system at each scene's marker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intro/image.h"
#include "platform/machine.h"
#include "sound/state.h"

namespace {

struct SceneStart {
  std::string label;
  uint8_t order;
  uint8_t row;
};

class MarkerHost : public platform::Host {
 public:
  void marker(platform::Time, uint64_t, std::string_view label) override {
    starts.push_back({std::string(label), sound::state().order, sound::state().row});
  }
  std::vector<SceneStart> starts;
};

TEST(WholeTimeline, ScenesStartInOrderAtTheirCues) {
  platform::MachineConfig config;
  config.data_directories = {KALVOR_BIN_DIR};
  MarkerHost host;
  platform::Machine machine(config, &host);
  ASSERT_EQ(intro::run(machine), 0);

  struct Expected {
    const char* label;
    uint8_t order;
    uint8_t row_from, row_to;  // the row read when the scene starts
  };
  // Cues polled without drawing, or once a frame with frames shorter than a row, are met on
  // their first row. Scene 7 starts one retrace after its cue (scene 6's flash).
  const Expected expected[] = {
      {"scene 1", 0, 0, 1},   {"scene 2", 0, 2, 2},   {"scene 3", 0, 4, 4},
      {"scene 4", 0, 6, 6},   {"scene 5", 1, 0, 0},   {"scene 6", 1, 32, 32},
      {"scene 7", 2, 0, 1},   {"scene 8", 5, 58, 58}, {"scene 9", 5, 63, 63},
      {"scene 10", 8, 0, 0},  {"scene 11", 10, 0, 0}, {"scene 12", 14, 0, 0},
  };
  ASSERT_GE(host.starts.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const SceneStart& s = host.starts[i];
    EXPECT_EQ(s.label, expected[i].label);
    EXPECT_EQ(s.order, expected[i].order) << s.label;
    EXPECT_GE(s.row, expected[i].row_from) << s.label;
    EXPECT_LE(s.row, expected[i].row_to) << s.label;
  }
  // The timeline hands over after scene 12's last cue: order 15, row 48.
  ASSERT_GT(host.starts.size(), std::size(expected));
  EXPECT_EQ(host.starts[std::size(expected)].order, 15);
  EXPECT_EQ(host.starts[std::size(expected)].row, 48);
}

}  // namespace
