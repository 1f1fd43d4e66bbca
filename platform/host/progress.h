// A progress display on stderr for long offline work. On a terminal it is one line redrawn at
// most ten times a second; elsewhere (a log, a pipe, a desktop launcher) a plain line every few
// seconds, so that a long run shows it is alive without flooding what reads it.
#pragma once

#include <chrono>
#include <string>

namespace platform::host {

class Progress {
 public:
  // `expected_total` in the caller's unit; 0 for work of unknown length (no bar, only the detail).
  Progress(std::string label, double expected_total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void update(double done, const std::string& detail);
  // The work is done: the line shows it whole (full bar, this detail) however recently it was drawn.
  void complete(const std::string& detail);
  // Leaves the last state on its line and moves to the next one.
  void finish();

  // The line as it is drawn (without the carriage return). With `seconds_spent` > 0 and a part
  // of the work done, it ends with an estimate of the time left.
  static std::string line(const std::string& label, double done, double expected_total,
                          const std::string& detail, double seconds_spent = 0);
  // The plain line written where there is no terminal.
  static std::string log_line(const std::string& label, double done, double expected_total,
                              const std::string& detail, double seconds_spent);

 private:
  std::string label_;
  double expected_total_;
  bool terminal_;
  bool drawn_ = false;
  bool finished_ = false;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace platform::host
