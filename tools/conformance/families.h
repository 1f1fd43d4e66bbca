// Small modules, one per family of effect commands, each exercising its family's cases.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/modfile/modfile.h"

namespace conformance {

std::vector<std::pair<std::string, modfile::Module>> command_families();

}  // namespace conformance
