// Where two traces of one module part.
#pragma once

#include <map>
#include <string>

#include "tick_record.h"

namespace conformance {

struct Difference {
  size_t tick = 0;  // counted from the first row's tick, 0-based
  int channel = -1;
  std::string ours, peer;
};

struct Comparison {
  size_t ticks = 0;                              // ticks compared
  std::map<std::string, size_t> counts;          // differing ticks per kind
  std::map<std::string, Difference> first;       // the first of each kind
  bool diverged = false;                         // the rows played went apart; comparing stopped
};

// Kinds: position (order, row), speed, tempo, pitch (beyond `pitch_tolerance`, relative),
// volume, ending (one side's voice fell silent up to two ticks before or after the other's),
// sample.
// A step is a whole number: one unit apart is the same pitch rounded two ways.
bool pitches_differ(int ours, int peer, double tolerance);

Comparison compare(const Trace& ours, const Trace& peer, int channels, double pitch_tolerance);

}  // namespace conformance
