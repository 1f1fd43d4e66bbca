// Machine time in real time. The machine follows the host's clock, but the card's bytes are
// played by the audio device's own clock, and the two never agree exactly. The drift clock runs
// machine time a little faster while the audio queue is below its target level and a little
// slower while it is above, never by more than half a percent, so the queue neither starves nor
// grows and the music's pitch and tempo stay as they are.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/machine.h"

namespace platform::host {

constexpr double MAX_RATE_DEVIATION = 0.005;

class DriftClock {
 public:
  // Starts machine time `start` at host time `host_ns`.
  void reset(int64_t host_ns, Time start) {
    host_ns_ = host_ns;
    machine_ = start;
  }

  // Machine time at host time `host_ns` (never going back).
  Time at(int64_t host_ns) {
    if (host_ns > host_ns_) {
      machine_ += static_cast<Time>(static_cast<double>(host_ns - host_ns_) * 1000.0 * rate_);
      host_ns_ = host_ns;
    }
    return machine_;
  }

  // Machine time stands still up to host time `host_ns`: it goes on from there unchanged.
  Time hold(int64_t host_ns) {
    if (host_ns > host_ns_) host_ns_ = host_ns;
    return machine_;
  }

  // Host time at which machine time reaches `t` at the present rate.
  int64_t host_ns_when(Time t) const {
    if (t <= machine_) return host_ns_;
    return host_ns_ + static_cast<int64_t>(static_cast<double>(t - machine_) / 1000.0 / rate_);
  }

  double rate() const { return rate_; }
  // The rate for a queue holding `level` seconds of sound against a `target`: proportional to
  // the shortfall, limited to the allowed deviation.
  static double rate_for(double level, double target) {
    const double shortfall = std::clamp((target - level) / target, -1.0, 1.0);
    return 1.0 + MAX_RATE_DEVIATION * shortfall;
  }
  void set_rate(double rate) {
    rate_ = std::clamp(rate, 1.0 - MAX_RATE_DEVIATION, 1.0 + MAX_RATE_DEVIATION);
  }

 private:
  int64_t host_ns_ = 0;
  Time machine_ = 0;
  double rate_ = 1.0;
};

}  // namespace platform::host
