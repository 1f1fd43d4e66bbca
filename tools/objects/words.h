// The four words of the opening line, as the lettering objects spell them.
#pragma once

#include <string>
#include <vector>

#include "tools/objects/lettering.h"

namespace objects {

// The designs, with the fonts looked up in `font_dir` (the DejaVu families).
std::vector<WordDesign> word_designs(const std::string& font_dir);

}  // namespace objects
