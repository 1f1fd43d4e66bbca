// Small module files, one per family of effect commands, each exercising its family's cases, and
// one per loader rule that the outside corpus showed (long samples, sample swaps, the tempo at
// its ends, eight channels and their tags).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/modfile/modfile.h"

namespace conformance {

std::vector<std::pair<std::string, std::vector<uint8_t>>> families();

}  // namespace conformance
