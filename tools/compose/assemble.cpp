/*
 * Copies a score and its instruments into a fresh module, leaving both inputs unchanged.
 */
#include "tools/compose/assemble.h"

#include <stdexcept>

namespace compose {

modfile::Module assemble(const Score& score, const std::vector<Instrument>& instruments) {
  if (instruments.size() > 31) throw std::invalid_argument("a module holds 31 samples");
  modfile::Module module;
  module.title = score.title;
  // An instrument's position in the list decides its sample slot, so reordering the list changes
  // the slots.
  for (size_t i = 0; i < instruments.size(); ++i) module.samples[i] = instruments[i].sample;
  module.orders = score.orders;
  module.restart = score.restart;
  module.signature = "M.K.";
  for (const ScorePattern& p : score.patterns) {
    modfile::Pattern out;
    for (size_t r = 0; r < ROWS; ++r) {
      // Only the cell of each score entry is carried over.
      for (size_t c = 0; c < CHANNELS; ++c) out.rows[r][c] = p.rows[r][c].cell;
    }
    module.patterns.push_back(out);
  }
  return module;
}

}  // namespace compose
