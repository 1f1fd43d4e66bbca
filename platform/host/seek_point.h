// A point in a run of the machine that a host waits for before it shows, plays or writes
// anything (a seek, the start of an exported stretch) or after which it stops (a stretch's end).
// Points are reached at retraces, so a stretch always starts and ends with a whole frame:
//   Start     the first retrace
//   Time      the first retrace at or after a machine time
//   Marker    the first retrace after the program set a marker with this label
//   Position  the first retrace at which the music position (as the binary's probe reads it,
//             the row already naming the next one, as in markers.tsv) has reached an order and
//             row: order first, then row
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/host/music_watchdog.h"
#include "platform/machine.h"

namespace platform::host {

using PositionProbe = std::function<MusicPosition()>;

struct SeekPoint {
  enum class Kind { Start, Time, Marker, Position };
  Kind kind = Kind::Start;
  platform::Time time = 0;
  std::string label;
  MusicPosition position;

  static SeekPoint at_time(platform::Time t) { return {Kind::Time, t, {}, {}}; }
  static SeekPoint at_marker(std::string label) { return {Kind::Marker, 0, std::move(label), {}}; }
  static SeekPoint at_position(int order, int row) { return {Kind::Position, 0, {}, {order, row}}; }
};

// Follows one run towards a point: fed every marker and every retrace in order, it says from
// which retrace on the point has been reached.
class SeekWatch {
 public:
  explicit SeekWatch(SeekPoint point = {}) : point_(std::move(point)) {}

  void marker(std::string_view label) {
    if (point_.kind == SeekPoint::Kind::Marker && label == point_.label) marker_seen_ = true;
  }

  // At a retrace of machine time `frame_time`, with the music position then.
  bool reached(platform::Time frame_time, MusicPosition now) {
    if (!reached_) reached_ = reaches(frame_time, now);
    return reached_;
  }
  bool reached() const { return reached_; }
  bool marker_seen() const { return marker_seen_; }

 private:
  bool reaches(platform::Time frame_time, MusicPosition now) const {
    switch (point_.kind) {
      case SeekPoint::Kind::Start: return true;
      case SeekPoint::Kind::Time: return frame_time >= point_.time;
      case SeekPoint::Kind::Marker: return marker_seen_;
      case SeekPoint::Kind::Position:
        return now.order > point_.position.order ||
               (now.order == point_.position.order && now.row >= point_.position.row);
    }
    return false;
  }

  SeekPoint point_;
  bool marker_seen_ = false;
  bool reached_ = false;
};

}  // namespace platform::host
