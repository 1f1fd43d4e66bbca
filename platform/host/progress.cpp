/*
 * Reports how far long work has come, on stderr. The constructor starts the clock and settles
 * whether stderr is a terminal; update then limits how often it writes and passes the elapsed time
 * to the static formatters, which hold no state. After finish, update writes nothing more. The
 * destructor calls finish too, so leaving the scope early still ends a line drawn on a terminal.
 */
#include "platform/host/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform::host {

namespace {
constexpr int BAR_WIDTH = 30;
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);
constexpr auto LOG_INTERVAL = std::chrono::seconds(5);
// Work that runs past its expected length stays just short of full until it is finished.
constexpr double MOST_SHOWN = 0.99;

// The total must be above zero, which both formatters check before calling. 120 done of 100 gives
// 0.99.
double shown_fraction(double done, double expected_total) {
  return std::clamp(done / expected_total, 0.0, MOST_SHOWN);
}

// Assumes the rest goes at the average pace so far: 30 s spent at 0.25 leaves 30 * 0.75 / 0.25 =
// 90, shown as 1 min 30 s. Empty when there is nothing to reckon from, and the callers then leave
// the estimate out.
std::string time_left(double fraction, double seconds_spent) {
  if (fraction <= 0 || seconds_spent <= 0) return {};
  const long left = std::lround(seconds_spent * (1 - fraction) / fraction);
  char text[48];
  if (left >= 60) std::snprintf(text, sizeof text, "about %ld min %02ld s left", left / 60, left % 60);
  else std::snprintf(text, sizeof text, "about %ld s left", left);
  return text;
}

}  // namespace

Progress::Progress(std::string label, double expected_total)
    : label_(std::move(label)),
      expected_total_(expected_total),
      terminal_(isatty(STDERR_FILENO) != 0),
      started_(std::chrono::steady_clock::now()) {}

Progress::~Progress() { finish(); }

std::string Progress::line(const std::string& label, double done, double expected_total,
                           const std::string& detail, double seconds_spent) {
  std::string text = label;
  std::string left;
  if (expected_total > 0) {
    const double fraction = shown_fraction(done, expected_total);
    // Rounded down, so even the capped 0.99 fills 29 of the 30 cells; only complete draws a full
    // bar.
    const int filled = static_cast<int>(fraction * BAR_WIDTH);
    text += " [" + std::string(static_cast<size_t>(filled), '#') +
            std::string(static_cast<size_t>(BAR_WIDTH - filled), '-') + "] " +
            std::to_string(static_cast<int>(fraction * 100)) + "%";
    left = time_left(fraction, seconds_spent);
  }
  if (!detail.empty()) text += "  " + detail;
  if (!left.empty()) text += ", " + left;
  return text;
}

std::string Progress::log_line(const std::string& label, double done, double expected_total,
                               const std::string& detail, double seconds_spent) {
  std::string text = label;
  std::string left;
  if (expected_total > 0) {
    const double fraction = shown_fraction(done, expected_total);
    text += " " + std::to_string(static_cast<int>(fraction * 100)) + "%";
    left = time_left(fraction, seconds_spent);
  }
  if (!detail.empty()) text += ", " + detail;
  if (!left.empty()) text += ", " + left;
  return text;
}

void Progress::update(double done, const std::string& detail) {
  if (finished_) return;
  const auto now = std::chrono::steady_clock::now();
  const double spent = std::chrono::duration<double>(now - started_).count();
  if (!terminal_) {
    // The first line only after a first interval: short work stays quiet.
    if (now - (drawn_ ? last_draw_ : started_) < LOG_INTERVAL) return;
    last_draw_ = now;
    drawn_ = true;
    std::fprintf(stderr, "%s\n", log_line(label_, done, expected_total_, detail, spent).c_str());
    return;
  }
  // The first update draws at once, since last_draw_ means nothing until drawn_ is set.
  if (drawn_ && now - last_draw_ < REDRAW_INTERVAL) return;
  last_draw_ = now;
  drawn_ = true;
  // Clear to the end of the line: the detail may have become shorter.
  std::fprintf(stderr, "\r%s\x1b[K", line(label_, done, expected_total_, detail, spent).c_str());
  std::fflush(stderr);
}

void Progress::complete(const std::string& detail) {
  if (!terminal_) return;
  std::string text = label_;
  if (expected_total_ > 0) text += " [" + std::string(BAR_WIDTH, '#') + "] 100%";
  if (!detail.empty()) text += "  " + detail;
  std::fprintf(stderr, "\r%s\x1b[K", text.c_str());
  std::fflush(stderr);
  // Lets finish end this line even when no update drew one before.
  drawn_ = true;
}

void Progress::finish() {
  if (drawn_ && terminal_) std::fputc('\n', stderr);
  // Cleared so that a second call, such as the destructor's after an explicit finish, adds no
  // further newline.
  drawn_ = false;
  finished_ = true;
}

}  // namespace platform::host
