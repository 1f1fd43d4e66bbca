#include "compare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>

namespace conformance {

namespace {

std::string position_text(const TickRecord& r) { return std::to_string(r.order) + "/" + std::to_string(r.row); }


void note(Comparison& c, const std::string& kind, size_t tick, int channel, std::string ours, std::string peer) {
  if (c.counts[kind]++ == 0) c.first[kind] = Difference{tick, channel, std::move(ours), std::move(peer)};
}

constexpr size_t ENDING_SLACK = 2;

// Each mixer ends a voice when its mixing reaches the sample's end, and the two mix in blocks of
// different sizes: a silent voice on one side is the same ending when the other side is silent
// on a neighbouring tick.
bool silent_nearby(const Trace& trace, size_t tick, int channel) {
  const size_t first = tick < ENDING_SLACK ? 0 : tick - ENDING_SLACK;
  for (size_t t = first; t <= tick + ENDING_SLACK && t < trace.size(); ++t) {
    if (trace[t].channels[static_cast<size_t>(channel)].volume == 0) return true;
  }
  return false;
}

}  // namespace

bool pitches_differ(int ours, int peer, double tolerance) {
  if (ours == 0 || peer == 0) return (ours == 0) != (peer == 0);
  return std::abs(ours - peer) > std::max(1.0, tolerance * peer);
}

Comparison compare(const Trace& ours, const Trace& peer, int channels, double pitch_tolerance) {
  Comparison c;
  const size_t n = std::min(ours.size(), peer.size());
  for (size_t t = 0; t < n; ++t) {
    const TickRecord& a = ours[t];
    const TickRecord& b = peer[t];
    if (a.order != b.order || a.row != b.row) {
      note(c, "position", t, -1, position_text(a), position_text(b));
      c.diverged = true;
      break;
    }
    ++c.ticks;
    // The first tick under a new speed or tempo: both players take it over at the row it is on.
    if (a.speed != b.speed) note(c, "speed", t, -1, std::to_string(a.speed), std::to_string(b.speed));
    if (a.tick_divisor != b.tick_divisor) {
      note(c, "tempo", t, -1, std::to_string(a.tick_divisor), std::to_string(b.tick_divisor));
    }
    for (int ch = 0; ch < channels; ++ch) {
      const ChannelRecord& x = a.channels[ch];
      const ChannelRecord& y = b.channels[ch];
      if (pitches_differ(x.step, y.step, pitch_tolerance)) {
        note(c, "pitch", t, ch, std::to_string(x.step), std::to_string(y.step));
      }
      if (x.volume != y.volume) {
        const bool ending = (x.volume == 0 && silent_nearby(peer, t, ch)) || (y.volume == 0 && silent_nearby(ours, t, ch));
        note(c, ending ? "ending" : "volume", t, ch, std::to_string(x.volume), std::to_string(y.volume));
      }
      if (x.sample >= 0 && y.sample >= 0 && x.sample != y.sample) {
        note(c, "sample", t, ch, std::to_string(x.sample + 1), std::to_string(y.sample + 1));
      }
    }
  }
  return c;
}

}  // namespace conformance
