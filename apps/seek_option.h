// Where a run of the presentation should start or end, as the options --start-at, --from and
// --to name it: a scene ("scene 9", "advert"), a music position ("8:0", order and row as
// markers.tsv gives them) or machine seconds ("62.5").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/host/seek_point.h"

namespace apps {

// The scene starts the presentation marks, in the order it plays them.
const std::vector<std::string>& scene_labels();

// Reads WHERE; nothing with `error` set when it names no point.
std::optional<platform::host::SeekPoint> parse_seek_point(const std::string& text, std::string& error);

// True when `to` surely comes no later than `from` (both scenes, positions or times).
bool ends_before_start(const platform::host::SeekPoint& from, const platform::host::SeekPoint& to);

}  // namespace apps
