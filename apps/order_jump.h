// A host's jump to another order, made as the sound system takes one from any host: its entry
// snd_set_position names the order and row 0, and the sequencer reads that row at its next row
// tick. The row playing so ends as it would, the new order starts at a row boundary, and the notes
// already sounding play on. A pattern delay holds the row pointer on its row, so a jump asked for
// during one waits for the delay to end.
#pragma once

#include <optional>

namespace apps {

class OrderJump {
 public:
  void request(int order) { pending_ = order; }
  // In the running program, between two ticks: makes a pending jump if the sequencer can take it
  // now, and gives the order it named.
  std::optional<int> apply();

 private:
  std::optional<int> pending_;
};

}  // namespace apps
