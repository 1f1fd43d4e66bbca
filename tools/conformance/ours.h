// Our side: the sound system on the virtual PC, through its trace.
#pragma once

#include <string>

#include "tick_record.h"

namespace conformance {

// Up to `ticks` ticks from the first row, or until the song ends. False when the module does not
// load (with the reason in `error`). `channels` is the module's channel count.
bool trace_with_ours(const std::string& path, int ticks, Trace& trace, int& channels, std::string& error);

}  // namespace conformance
