// A one-line progress display on stderr for long offline work. It draws only when stderr is a
// terminal (so logs and pipes stay clean) and at most ten times a second.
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

  // The line as it is drawn (without the carriage return).
  static std::string line(const std::string& label, double done, double expected_total,
                          const std::string& detail);

 private:
  std::string label_;
  double expected_total_;
  bool terminal_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace platform::host
