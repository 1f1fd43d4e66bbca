// Where the player's program finds the plain file names it opens that are not in its DOS current
// directory (SS.CFG, SAMPLE1.SAM): the directory the player was started from, the player's own
// directory (a build tree), then the installed data directory.
#pragma once

#include <string>
#include <vector>

namespace apps {

std::vector<std::string> player_data_directories();

}  // namespace apps
