// Puts the score's patterns and order list and the synthesised instruments together into a
// module the writer can store.
#pragma once

#include <vector>

#include "tools/compose/instruments.h"
#include "tools/compose/score.h"
#include "tools/modfile/modfile.h"

namespace compose {

modfile::Module assemble(const Score& score, const std::vector<Instrument>& instruments);

}  // namespace compose
