/*
 * Builds a redraw of several text lines as one string of text and escape sequences, then sends it
 * to a descriptor. Between calls the object remembers whether a block is live and how many lines
 * it drew, which tells frame() how far to climb. finish() clears both, so the next draw begins at
 * the cursor instead of over the old block.
 */
#include "platform/host/status_block.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/host/terminal.h"

namespace platform::host {

namespace {
constexpr const char* HIDE_CURSOR = "\x1b[?25l";
constexpr const char* CLEAR_LINE_REST = "\x1b[K";
constexpr const char* CLEAR_SCREEN_REST = "\x1b[J";

// A write may take fewer bytes than asked, so the loop resumes at the first unsent one.
void write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}
}  // namespace

int terminal_width(int fd) {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

StatusBlock::StatusBlock(int fd) : fd_(fd) {}

StatusBlock::~StatusBlock() { finish(); }

std::string StatusBlock::fit(const std::string& line, int width) {
  int columns = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    // UTF-8 continuation bytes look like 10xxxxxx and add no column, so a cut never splits a
    // character.
    const bool starts_character = (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    if (starts_character && ++columns > width) return line.substr(0, i);
  }
  return line;
}

std::string StatusBlock::frame(const std::vector<std::string>& lines, int previous_lines, int width) {
  std::string out;
  if (previous_lines > 0) out += "\r\x1b[" + std::to_string(previous_lines) + "A";
  // One column short of the width: a line that fills the last column would wrap on some terminals
  // and move the block.
  for (const std::string& line : lines) out += fit(line, width - 1) + CLEAR_LINE_REST + "\r\n";
  // When a block shrinks from 5 lines to 3, this wipes the 2 left below.
  out += CLEAR_SCREEN_REST;
  return out;
}

void StatusBlock::draw(const std::vector<std::string>& lines) {
  std::string out;
  if (!live_) {
    out += HIDE_CURSOR;
    set_cursor_hidden(true);
    live_ = true;
  }
  out += frame(lines, drawn_lines_, terminal_width(fd_));
  drawn_lines_ = static_cast<int>(lines.size());
  write_all(fd_, out);
}

void StatusBlock::finish() {
  if (!live_) return;
  set_cursor_hidden(false);  // shows it
  live_ = false;
  drawn_lines_ = 0;
}

}  // namespace platform::host
