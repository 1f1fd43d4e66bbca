// A block of status lines kept under a terminal program's own output and redrawn in place: each
// redraw is one write that moves the cursor back to the block's first line and overwrites it line
// by line (clearing only each line's rest), so nothing flickers. The cursor is hidden while the
// block is live and shown again when it is finished, also when a signal ends the process.
#pragma once

#include <string>
#include <vector>

namespace platform::host {

class StatusBlock {
 public:
  explicit StatusBlock(int fd);
  ~StatusBlock();
  StatusBlock(const StatusBlock&) = delete;
  StatusBlock& operator=(const StatusBlock&) = delete;

  void draw(const std::vector<std::string>& lines);
  // Leaves the last lines standing with the cursor below them; a later draw starts a new block.
  void finish();

  // The bytes of one redraw: back up over `previous_lines`, the lines cut to `width` columns.
  static std::string frame(const std::vector<std::string>& lines, int previous_lines, int width);
  // A line cut to `width` columns (code points: the lines hold no escape sequences).
  static std::string fit(const std::string& line, int width);

 private:
  int fd_;
  int drawn_lines_ = 0;
  bool live_ = false;
};

// Columns of the terminal on `fd` (80 when it does not say).
int terminal_width(int fd);

}  // namespace platform::host
