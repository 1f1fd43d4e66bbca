// The peer: libxmp playing the same file, one frame per tick.
#pragma once

#include <string>

#include "tick_record.h"

namespace conformance {

// Up to `ticks` ticks from the first row, or until the song loops or ends. False when libxmp
// cannot load the file.
bool trace_with_xmp(const std::string& path, int channels, int ticks, Trace& trace);

}  // namespace conformance
