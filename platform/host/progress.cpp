#include "platform/host/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace platform::host {

namespace {
constexpr int BAR_WIDTH = 30;
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);
}  // namespace

Progress::Progress(std::string label, double expected_total)
    : label_(std::move(label)), expected_total_(expected_total), terminal_(isatty(STDERR_FILENO) != 0) {}

Progress::~Progress() { finish(); }

std::string Progress::line(const std::string& label, double done, double expected_total,
                           const std::string& detail) {
  std::string text = label;
  if (expected_total > 0) {
    // Work that runs past its expected length stays just short of full until it is finished.
    const double fraction = std::clamp(done / expected_total, 0.0, 0.99);
    const int filled = static_cast<int>(fraction * BAR_WIDTH);
    text += " [" + std::string(static_cast<size_t>(filled), '#') +
            std::string(static_cast<size_t>(BAR_WIDTH - filled), '-') + "] " +
            std::to_string(static_cast<int>(fraction * 100)) + "%";
  }
  if (!detail.empty()) text += "  " + detail;
  return text;
}

void Progress::update(double done, const std::string& detail) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && now - last_draw_ < REDRAW_INTERVAL) return;
  last_draw_ = now;
  drawn_ = true;
  // Clear to the end of the line: the detail may have become shorter.
  std::fprintf(stderr, "\r%s\x1b[K", line(label_, done, expected_total_, detail).c_str());
  std::fflush(stderr);
}

void Progress::complete(const std::string& detail) {
  if (!terminal_) return;
  std::string text = label_;
  if (expected_total_ > 0) text += " [" + std::string(BAR_WIDTH, '#') + "] 100%";
  if (!detail.empty()) text += "  " + detail;
  std::fprintf(stderr, "\r%s\x1b[K", text.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void Progress::finish() {
  if (drawn_) std::fputc('\n', stderr);
  drawn_ = false;
  terminal_ = false;
}

}  // namespace platform::host
