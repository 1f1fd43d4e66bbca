// The module's eight instruments, synthesised from nothing but arithmetic. Sample numbers follow
// the order of `make_instruments` (1 = kick ... 8 = crash); the score names them by mnemonic.
#pragma once

#include <string>
#include <vector>

#include "tools/modfile/modfile.h"

namespace compose {

struct Instrument {
  std::string mnemonic;   // how the score names it
  modfile::Sample sample;
};

std::vector<Instrument> make_instruments();

// Sample byte offset, in units of 256, at which the pad's built-in swell is over: a pad note with
// `offset` of this value starts at full level (a stab instead of a swell).
constexpr int PAD_SWELL_PAGES = 14;

}  // namespace compose
