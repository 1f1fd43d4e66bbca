// compose SCORE_DIR OUT.MOD: writes the presentation's module from its score and instruments.
// Refuses to write a module whose cue accents and cues disagree.
#include <fstream>
#include <iostream>

#include "tools/compose/assemble.h"
#include "tools/compose/instruments.h"
#include "tools/compose/score.h"

// Exit codes: 2 for a wrong argument count, 1 for a score, accent or write failure, 0 once the
// module is written.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: compose SCORE_DIR OUT.MOD\n";
    return 2;
  }
  try {
    const std::vector<compose::Instrument> instruments = compose::make_instruments();
    std::vector<std::string> names;
    // The position in this list becomes the sample number, so the names must stay in the order of
    // the instruments handed to assemble.
    for (const auto& i : instruments) names.push_back(i.mnemonic);
    const compose::Score score = compose::read_score(argv[1], names);
    const std::vector<std::string> problems = compose::check_accents(score);
    for (const std::string& p : problems) std::cerr << "compose: " << p << "\n";
    if (!problems.empty()) return 1;
    const std::vector<uint8_t> bytes = modfile::write(compose::assemble(score, instruments));
    // Opened only after composing has succeeded, because opening truncates: a faulty score leaves
    // an existing module untouched.
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Also catches a failed open, since writing to such a stream leaves it failed.
    if (!out) {
      std::cerr << "compose: cannot write " << argv[2] << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "compose: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
