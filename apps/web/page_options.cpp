/*
 * Reads the page's option lines through the intro program's own table, then turns down those meant
 * for a process. Each failure leaves a reason in the error text and gives no options.
 */
#include "page_options.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace web_page {

namespace {

// A stretch (from, to) is an export's; the page starts at a point with start-at.
constexpr std::array<const char*, 8> PROCESS_ONLY = {"render",     "scale",       "fullscreen", "headless",
                                                      "end-screen", "audio-stats", "from",       "to"};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // Empty lines are dropped, so an option's value can't be sent as an empty line; a last line
  // without a newline still counts.
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

}  // namespace

std::optional<apps::IntroOptions> page_options(const std::string& args, std::string& error) {
  const apps::ProgramInfo& program = apps::intro_program();
  const std::optional<apps::ParsedOptions> parsed = apps::parse_options(lines(args), program.options, error);
  if (!parsed) return std::nullopt;
  for (const char* name : PROCESS_ONLY) {
    // The table's parse comes first, so its errors win over this refusal; of several refused
    // options, the first in PROCESS_ONLY is named.
    if (parsed->has(name)) {
      error = std::string(name) + " is an option of the intro program, not of the page";
      return std::nullopt;
    }
  }
  return apps::intro_options(*parsed, error);
}

platform::MachineConfig page_machine(const apps::IntroOptions& options, const std::string& data_directory) {
  return apps::machine_config(options, nullptr, data_directory);
}

}  // namespace web_page
