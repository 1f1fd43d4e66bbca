/*
 * Turns the text of a start or end option into a SeekPoint and compares two such points.
 * parse_seek_point offers the text to a scene, a position and a time reader in turn; a reader
 * gives nothing for text not in its form, and the error is set after all three decline.
 * scene_labels supplies both the names accepted and the order that ends_before_start ranks them
 * by.
 */
#include "apps/seek_option.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "apps/options.h"

namespace apps {

using platform::host::SeekPoint;

namespace {

constexpr int SCENES = 12;
constexpr uint32_t LAST_ORDER = 127;
constexpr uint32_t LAST_ROW = 63;
constexpr double LONGEST_SECONDS = 24 * 3600;

std::string lower_case(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// "scene 9", "Scene9", "advert": a label the presentation marks.
std::optional<SeekPoint> scene_point(const std::string& text) {
  std::string name = lower_case(text);
  // "scene9" gets its space at index 5 and becomes "scene 9"; "scene 09" stays as it is and
  // matches no label.
  if (name.rfind("scene", 0) == 0 && name.size() > 5 && name[5] != ' ') name.insert(5, " ");
  const std::vector<std::string>& labels = scene_labels();
  if (std::find(labels.begin(), labels.end(), name) == labels.end()) return std::nullopt;
  return SeekPoint::at_marker(name);
}

std::optional<SeekPoint> position_point(const std::string& text) {
  // The split is at the first colon, so "1:2:3" hands "2:3" to the row's parse.
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const auto order = parse_decimal(text.substr(0, colon), 0, LAST_ORDER);
  const auto row = parse_decimal(text.substr(colon + 1), 0, LAST_ROW);
  if (!order || !row) return std::nullopt;
  return SeekPoint::at_position(static_cast<int>(*order), static_cast<int>(*row));
}

std::optional<SeekPoint> time_point(const std::string& text) {
  // strtod alone would also take leading blanks, a sign, "inf" or "nan"; asking for a digit or a
  // dot first keeps those out, and negative times with them.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return std::nullopt;
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // Text left over ("62.5s", or a lone ".") is refused, as is a number too large for a double,
  // which strtod gives as infinity. Exactly 86400 seconds still passes.
  if (*end != '\0' || !std::isfinite(seconds) || seconds > LONGEST_SECONDS) return std::nullopt;
  return SeekPoint::at_time(static_cast<platform::Time>(std::llround(seconds * platform::PS_PER_SECOND)));
}

// A label not in the list gets the list's size, 13, and so ranks after every scene.
int scene_index(const std::string& label) {
  const std::vector<std::string>& labels = scene_labels();
  return static_cast<int>(std::find(labels.begin(), labels.end(), label) - labels.begin());
}

}  // namespace

const std::vector<std::string>& scene_labels() {
  static const std::vector<std::string> labels = [] {
    std::vector<std::string> l;
    for (int n = 1; n <= SCENES; ++n) l.push_back("scene " + std::to_string(n));
    l.emplace_back("advert");
    return l;
  }();
  return labels;
}

std::optional<SeekPoint> parse_seek_point(const std::string& text, std::string& error) {
  if (lower_case(text) == "start") return SeekPoint{};
  // No text fits two readers: labels start with a letter, a position needs a colon, and strtod
  // stops at one.
  for (auto parse : {scene_point, position_point, time_point}) {
    if (std::optional<SeekPoint> p = parse(text)) return p;
  }
  error = "\"" + text + "\" names no point of the presentation (a scene: \"scene 1\" to \"scene 12\" or "
          "\"advert\"; a music position ORDER:ROW such as 8:0; or machine seconds such as 62.5)";
  return std::nullopt;
}

bool ends_before_start(const SeekPoint& from, const SeekPoint& to) {
  using Kind = SeekPoint::Kind;
  if (to.kind == Kind::Start) return true;
  // Points of different kinds can't be ordered without running the program, so false here means
  // "not known".
  if (from.kind != to.kind) return false;
  switch (from.kind) {
    case Kind::Start: return false;
    case Kind::Time: return to.time <= from.time;
    // Ranks are compared, not text, which would put "scene 10" before "scene 2". Equal scenes give
    // true.
    case Kind::Marker: return scene_index(to.label) <= scene_index(from.label);
    case Kind::Position:
      // From 8:16, both 7:63 and 8:16 give true, while 8:17 and 9:0 give false.
      return to.position.order < from.position.order ||
             (to.position.order == from.position.order && to.position.row <= from.position.row);
  }
  return false;
}

}  // namespace apps
