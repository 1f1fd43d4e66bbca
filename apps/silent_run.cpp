/*
 * Puts into one line why a run's music never started, testing the causes in order: no card, module
 * not found, module found but card silent. The list from module_search_path serves both to look
 * for the module and to name the places tried.
 */
#include "apps/silent_run.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace apps {

std::vector<std::string> module_search_path(const platform::MachineConfig& config) {
  std::vector<std::string> dirs{config.current_directory};
  dirs.insert(dirs.end(), config.data_directories.begin(), config.data_directories.end());
  return dirs;
}

std::string silent_run_message(const platform::MachineConfig& config, const std::string& module_name) {
  if (config.card == platform::CardKind::None) {
    return "no sound card answered (--card none), so the music never started; run ended";
  }
  std::string places;
  std::string found;
  std::vector<std::string> seen;
  for (const std::string& dir : module_search_path(config)) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::path(dir) / module_name;
    // The first directory that holds the module wins. The error code keeps an unreadable path from
    // throwing.
    if (found.empty() && std::filesystem::is_regular_file(p, ec)) found = p.string();
    std::string place = std::filesystem::absolute(dir, ec).lexically_normal().string();
    // "/data/" and "/data" must compare equal to be named once; the size test leaves the root "/"
    // whole.
    if (place.size() > 1 && place.back() == '/') place.pop_back();
    if (std::find(seen.begin(), seen.end(), place) != seen.end()) continue;
    seen.push_back(place);
    places += (places.empty() ? "" : ", ") + place;
  }
  if (found.empty()) {
    return module_name + " was not found (looked in " + places + "), so the music never started; run ended";
  }
  return "the card played nothing within 5 s (" + module_name + " is at " + found +
         "; is the card where the program looks for it?); run ended";
}

}  // namespace apps
